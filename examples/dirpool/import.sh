# ZONE/NAME/TYPE, with the zone and the owner name written as in the configuration.
terraform import kestovar_dirpool.geo example.com./geo/A
