terraform {
  required_providers {
    kestovar = { source = "kestovar/kestovar" }
  }
}

# "v=spf1 include:_spf.example.com -all": the strings of a TXT record as one text.
output "spf_policy" {
  value = provider::kestovar::txt_join(["v=spf1 include:_spf.example.com", " -all"])
}
