terraform {
  required_providers {
    kestovar = {
      source = "kestovar/kestovar"
    }
  }
}

# The settings come from KESTOVAR_USERNAME, KESTOVAR_PASSWORD and KESTOVAR_BASEURL.
provider "kestovar" {}
