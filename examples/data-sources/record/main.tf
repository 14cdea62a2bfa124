# Reads the record set of www and hands its addresses to a second name.
data "kestovar_record" "www" {
  zone = "example.com."
  name = "www"
  type = "A"

  depends_on = [kestovar_record.www]
}

resource "kestovar_record" "www" {
  zone  = "example.com."
  name  = "www"
  type  = "A"
  rdata = ["192.0.2.10", "192.0.2.11"]
}

resource "kestovar_record" "www2" {
  zone  = "example.com."
  name  = "www2"
  type  = "A"
  ttl   = data.kestovar_record.www.ttl
  rdata = data.kestovar_record.www.rdata
}

output "www_pool_kind" {
  value = data.kestovar_record.www.pool
}
