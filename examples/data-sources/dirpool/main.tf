# Reads a directional pool with all its attributes.
resource "kestovar_dirpool" "geo" {
  zone        = "example.com."
  name        = "geo"
  type        = "A"
  description = "by region"

  rdata {
    host = "192.0.2.40"
    geo_info {
      name  = "europe"
      codes = ["DE", "FR"]
    }
  }
}

data "kestovar_dirpool" "geo" {
  zone = kestovar_dirpool.geo.zone
  name = kestovar_dirpool.geo.name
  type = kestovar_dirpool.geo.type
}

output "geo_hosts" {
  value = [for r in data.kestovar_dirpool.geo.rdata : r.host]
}
