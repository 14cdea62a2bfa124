# ZONE/NAME: a resource-distribution pool is always an A record set.
terraform import kestovar_rdpool.static example.com./static
