terraform {
  required_providers {
    kestovar = { source = "kestovar/kestovar" }
  }
}

# { start = "198.51.100.0", end = "198.51.100.255" }: the bounds an IP group takes.
output "office_range" {
  value = provider::kestovar::cidr_range("198.51.100.0/24")
}
