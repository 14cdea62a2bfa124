# An address record set with two records.
resource "kestovar_record" "www" {
  zone  = "example.com."
  name  = "www"
  type  = "A"
  ttl   = "300"
  rdata = ["192.0.2.10", "192.0.2.11"]
}

# A text record: give the text without the quotes of the zone file.
resource "kestovar_record" "spf" {
  zone  = "example.com."
  name  = "mail"
  type  = "TXT"
  rdata = ["v=spf1 -all"]
}
