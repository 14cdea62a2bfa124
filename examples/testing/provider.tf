terraform {
  required_providers {
    kestovar = {
      source = "kestovar/kestovar"
    }
  }
}

# The settings come from KESTOVAR_USERNAME, KESTOVAR_PASSWORD and KESTOVAR_BASEURL: for
# `terraform test`, those of a kestovar-emulator (see README.md).
provider "kestovar" {}
