terraform {
  required_providers {
    kestovar = { source = "kestovar/kestovar" }
  }
}

# "mail": the owner name of mail.example.com. within its zone.
output "mail_owner_name" {
  value = provider::kestovar::relative_name("mail.example.com", "example.com.")
}
