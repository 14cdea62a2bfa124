# ZONE/NAME/TYPE/EVENT_ID: the pool record set's zone, owner name and type, and the event's
# identifier (the kestovar_events data source lists them).
terraform import kestovar_event.maintenance example.com./static/A/EVENT_ID
