# A resource-distribution pool: the records are handed out in a fixed order.
resource "kestovar_rdpool" "static" {
  zone        = "example.com."
  name        = "static"
  order       = "FIXED"
  description = "static content"
  rdata       = ["192.0.2.30", "192.0.2.31"]
}
