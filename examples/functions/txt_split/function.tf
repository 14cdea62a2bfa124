terraform {
  required_providers {
    kestovar = { source = "kestovar/kestovar" }
  }
}

locals {
  # A DKIM key is longer than the 255 bytes one TXT string may carry.
  dkim = "v=DKIM1; k=rsa; p=${join("", [for i in range(40) : "MIIBIjANBgkqhkiG9w0B"])}"
}

# The strings of the record, each at most 255 bytes.
output "dkim_strings" {
  value = provider::kestovar::txt_split(local.dkim)
}
