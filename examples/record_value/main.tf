# The apex TXT record set holds texts of several owners: this configuration adds its own domain
# verification and leaves the SPF text and every other verification as they are.
resource "kestovar_record_value" "verification" {
  zone  = "example.com."
  name  = "@"
  type  = "TXT"
  value = "example-site-verification=4f2a9c"
}

# Used only when this create makes the record set; a record set already there keeps its TTL.
resource "kestovar_record_value" "spf" {
  zone  = "example.com."
  name  = "@"
  type  = "TXT"
  value = "v=spf1 include:_spf.example.net -all"
  ttl   = "300"
}
