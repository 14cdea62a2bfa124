# Lists the probe alerts the service raised for a pool record set.
resource "kestovar_rdpool" "static" {
  zone  = "example.com."
  name  = "static"
  rdata = ["192.0.2.30"]
}

data "kestovar_probe_alerts" "static" {
  zone = kestovar_rdpool.static.zone
  name = kestovar_rdpool.static.name
}

output "alerts" {
  value = data.kestovar_probe_alerts.static.alerts
}
