terraform {
  required_providers {
    kestovar = { source = "kestovar/kestovar" }
  }
}

# "www.example.com.": the name a record set of www in the zone answers to, fully qualified as
# the record data of a CNAME record must be.
output "www_fqdn" {
  value = provider::kestovar::fqdn("www", "example.com.")
}

# "example.com.": "@" is the zone itself.
output "apex_fqdn" {
  value = provider::kestovar::fqdn("@", "example.com")
}
