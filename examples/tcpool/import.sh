# ZONE/NAME: a traffic-controller pool is always an A record set.
terraform import kestovar_tcpool.app example.com./app
