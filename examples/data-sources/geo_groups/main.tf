# The geo directional groups of the first account the user can reach.
data "kestovar_accounts" "mine" {}

data "kestovar_geo_groups" "all" {
  account = data.kestovar_accounts.mine.accounts[0].account_name
}

output "geo_groups" {
  value = { for g in data.kestovar_geo_groups.all.groups : g.name => g.codes }
}
