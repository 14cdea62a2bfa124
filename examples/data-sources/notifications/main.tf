# Lists the e-mail notifications of a pool record set.
resource "kestovar_rdpool" "static" {
  zone  = "example.com."
  name  = "static"
  rdata = ["192.0.2.30"]
}

data "kestovar_notifications" "static" {
  zone = kestovar_rdpool.static.zone
  name = kestovar_rdpool.static.name
}

output "notifications" {
  value = data.kestovar_notifications.static.notifications
}
