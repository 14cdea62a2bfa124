# ZONE/NAME/PROBE_ID: NAME is the owner name of the A record set that carries the probe, and
# PROBE_ID the service's identifier of the probe (its `id` attribute).
terraform import kestovar_probe_ping.app example.com./app/PROBE_ID
