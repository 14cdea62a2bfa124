terraform {
  required_providers {
    kestovar = { source = "kestovar/kestovar" }
  }
}

# "2001:db8::1": the same address however it was written, so plans compare equal.
output "canonical_address" {
  value = provider::kestovar::ipv6_canonical("2001:0DB8:0000:0000:0000:0000:0000:0001")
}
