# Lists the scheduled events of a pool record set.
resource "kestovar_rdpool" "static" {
  zone  = "example.com."
  name  = "static"
  rdata = ["192.0.2.30"]
}

data "kestovar_events" "static" {
  zone = kestovar_rdpool.static.zone
  name = kestovar_rdpool.static.name
}

output "events" {
  value = data.kestovar_events.static.events
}
