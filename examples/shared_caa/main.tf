# The CAA record set of the zone's apex, shared by the teams that run certificates: each adds the
# authority it uses and never touches the others'.
resource "kestovar_record_value" "issue_ca" {
  zone  = "example.com."
  name  = "@"
  type  = "CAA"
  value = "0 issue \"ca.example.net\""
}

resource "kestovar_record_value" "report" {
  zone  = "example.com."
  name  = "@"
  type  = "CAA"
  value = "0 iodef \"mailto:security@example.com\""
}
