# ZONE/NAME/TYPE/VALUE: the value is everything after the third "/", written as it stands (a
# value that holds "/" needs no escaping), with the zone and the owner name as in the
# configuration.
terraform import kestovar_record_value.verification example.com./@/TXT/example-site-verification=4f2a9c
