# Test helper: adds one fault to the kestovar-emulator whose base URL is KESTOVAR_BASEURL, through
# its admin API (`POST /__admin/faults`). Only terraform's built-in `terraform_data` and curl.
variable "fault" {
  description = "The fault, as the emulator's admin API takes it (see its README)."
  type        = any
}

resource "terraform_data" "fault" {
  triggers_replace = var.fault

  provisioner "local-exec" {
    command     = "curl --fail --silent --show-error -X POST --data \"$FAULT\" \"$${KESTOVAR_BASEURL%/}/__admin/faults\""
    environment = { FAULT = jsonencode(var.fault) }
  }
}
