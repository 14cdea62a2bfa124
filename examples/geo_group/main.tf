# A geo directional group of the first account the user can reach.
data "kestovar_accounts" "mine" {}

resource "kestovar_geo_group" "europe" {
  account     = data.kestovar_accounts.mine.accounts[0].account_name
  name        = "europe"
  description = "Western Europe"
  codes       = ["DE", "FR", "GB"]
}
