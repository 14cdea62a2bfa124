# Lists the record sets of a zone: all of them, and only the TXT ones.
resource "kestovar_record" "info" {
  zone  = "example.com."
  name  = "info"
  type  = "TXT"
  rdata = ["v=spf1 -all"]
}

data "kestovar_records" "all" {
  zone = "example.com."

  depends_on = [kestovar_record.info]
}

data "kestovar_records" "txt" {
  zone = "example.com."
  type = "TXT"

  depends_on = [kestovar_record.info]
}

output "hostnames" {
  value = [for r in data.kestovar_records.all.records : r.hostname]
}

output "txt_records" {
  value = { for r in data.kestovar_records.txt.records : r.hostname => r.rdata }
}
