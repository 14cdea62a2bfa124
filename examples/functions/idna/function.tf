terraform {
  required_providers {
    kestovar = { source = "kestovar/kestovar" }
  }
}

# "xn--bcher-kva.example.": the name as DNS carries it, for a zone or an owner name.
output "ascii_zone" {
  value = provider::kestovar::idna("bücher.example.", "to_ascii")
}

# "bücher.example": the same name as people read it.
output "unicode_zone" {
  value = provider::kestovar::idna("xn--bcher-kva.example", "to_unicode")
}
