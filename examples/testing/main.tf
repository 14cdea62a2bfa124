# The module under test: the address record set of one web server.
variable "zone" {
  type    = string
  default = "example.com."
}

variable "addresses" {
  type    = list(string)
  default = ["192.0.2.10"]
}

variable "ttl" {
  type    = number
  default = 300
}

resource "kestovar_record" "web" {
  zone  = var.zone
  name  = "web"
  type  = "A"
  ttl   = tostring(var.ttl)
  rdata = var.addresses
}

output "fqdn" {
  value = "web.${var.zone}"
}
