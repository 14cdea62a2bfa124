# Reads a traffic-controller pool with all its attributes.
resource "kestovar_tcpool" "app" {
  zone        = "example.com."
  name        = "app"
  description = "app servers"

  rdata {
    host = "192.0.2.20"
  }
}

data "kestovar_tcpool" "app" {
  zone = kestovar_tcpool.app.zone
  name = kestovar_tcpool.app.name
}

output "app_hosts" {
  value = [for r in data.kestovar_tcpool.app.rdata : r.host]
}
