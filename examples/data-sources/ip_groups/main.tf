# The IP directional groups of the first account whose names hold "office".
data "kestovar_accounts" "mine" {}

data "kestovar_ip_groups" "offices" {
  account = data.kestovar_accounts.mine.accounts[0].account_name
  query   = "office"
}

output "office_groups" {
  value = [for g in data.kestovar_ip_groups.offices.groups : g.name]
}
