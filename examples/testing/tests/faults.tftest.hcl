# `terraform test` against a kestovar-emulator (see ../README.md): the module is applied, the
# emulator is told to refuse the next changes of the record set as a busy service does, and the
# change still goes through once the provider has waited as the service asked.

run "creates_the_record_set" {
  assert {
    condition     = kestovar_record.web.rdata == toset(["192.0.2.10"]) && kestovar_record.web.ttl == "300"
    error_message = "The record set was not created as configured."
  }
}

run "service_refuses_the_next_two_changes" {
  module {
    source = "./tests/fault"
  }
  variables {
    fault = {
      method  = "PUT"
      path    = "/v1/zones/"
      count   = 2
      status  = 429
      body    = "{\"errorCode\":429,\"errorMessage\":\"Too many requests\"}"
      headers = { "Retry-After" = "1" }
    }
  }
}

run "change_goes_through_after_the_refusals" {
  variables {
    addresses = ["192.0.2.10", "192.0.2.11"]
    ttl       = 600
  }
  assert {
    condition     = kestovar_record.web.rdata == toset(["192.0.2.10", "192.0.2.11"]) && kestovar_record.web.ttl == "600"
    error_message = "The change was lost after the service refused it twice."
  }
}
