# An IP directional group of the first account the user can reach: a range, a network and an
# address.
data "kestovar_accounts" "mine" {}

resource "kestovar_ip_group" "offices" {
  account     = data.kestovar_accounts.mine.accounts[0].account_name
  name        = "offices"
  description = "office networks"

  ips {
    start = "198.51.100.1"
    end   = "198.51.100.63"
  }

  ips {
    cidr = "203.0.113.0/24"
  }

  ips {
    address = "192.0.2.200"
  }
}
