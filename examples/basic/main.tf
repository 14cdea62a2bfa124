# Record sets in one zone. The provider reads its settings from KESTOVAR_USERNAME,
# KESTOVAR_PASSWORD and KESTOVAR_BASEURL when the provider block leaves them out.
terraform {
  required_providers {
    kestovar = {
      source = "kestovar/kestovar"
    }
  }
}

provider "kestovar" {}

variable "zone" {
  type    = string
  default = "example.com."
}

resource "kestovar_record" "www" {
  zone  = var.zone
  name  = "www"
  type  = "A"
  ttl   = "300"
  rdata = ["192.0.2.10", "192.0.2.11"]
}

resource "kestovar_record" "spf" {
  zone  = var.zone
  name  = "mail"
  type  = "TXT"
  rdata = ["v=spf1 -all"]
}

resource "kestovar_record" "docs" {
  zone  = var.zone
  name  = "docs"
  type  = "CNAME"
  rdata = ["www.example.com."]
}

output "www_hostname" {
  value = kestovar_record.www.hostname
}
