# Reads a resource-distribution pool with all its attributes.
resource "kestovar_rdpool" "static" {
  zone  = "example.com."
  name  = "static"
  order = "FIXED"
  rdata = ["192.0.2.30", "192.0.2.31"]
}

data "kestovar_rdpool" "static" {
  zone = kestovar_rdpool.static.zone
  name = kestovar_rdpool.static.name
}

output "static_order" {
  value = data.kestovar_rdpool.static.order
}
