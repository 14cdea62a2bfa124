terraform {
  required_providers {
    kestovar = { source = "kestovar/kestovar" }
  }
}

# "10.2.0.192.in-addr.arpa.": the owner name of the PTR record of 192.0.2.10.
output "ptr_name_v4" {
  value = provider::kestovar::reverse_name("192.0.2.10")
}

# The 32 nibbles of an IPv6 address under ip6.arpa.
output "ptr_name_v6" {
  value = provider::kestovar::reverse_name("2001:db8::10")
}
