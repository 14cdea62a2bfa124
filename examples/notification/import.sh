# ZONE/NAME/TYPE/EMAIL: the pool record set's zone, owner name and type, and the address.
terraform import kestovar_notification.ops example.com./static/A/ops@example.com
