# ACCOUNT/NAME: the account's name and the group's name.
terraform import kestovar_geo_group.europe ACCOUNT/europe
