terraform {
  required_providers {
    kestovar = { source = "kestovar/kestovar" }
  }
}

locals {
  spf = "v=spf1 mx include:_spf.example.net include:mail.example.org -all"
}

# 3: receivers give up on a policy that needs more than 10 lookups.
output "spf_lookups" {
  value = provider::kestovar::spf_lookups(local.spf)
}

# Warns when planning once the policy needs more lookups than receivers allow.
check "spf_within_limit" {
  assert {
    condition     = provider::kestovar::spf_lookups(local.spf) <= 10
    error_message = "The SPF policy needs more than 10 DNS lookups."
  }
}
