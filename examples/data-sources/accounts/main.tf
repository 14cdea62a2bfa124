# The accounts the signed-in user can reach.
data "kestovar_accounts" "mine" {}

output "account_names" {
  value = [for a in data.kestovar_accounts.mine.accounts : a.account_name]
}
