# ACCOUNT/NAME: the account's name and the group's name.
terraform import kestovar_ip_group.offices ACCOUNT/offices
