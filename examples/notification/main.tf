# Probe changes and scheduled events of one record of a pool go to the operations team.
resource "kestovar_rdpool" "static" {
  zone  = "example.com."
  name  = "static"
  rdata = ["192.0.2.30", "192.0.2.31"]
}

resource "kestovar_notification" "ops" {
  zone  = kestovar_rdpool.static.zone
  name  = kestovar_rdpool.static.name
  email = "ops@example.com"

  pool_records {
    pool_record = "192.0.2.30"
    probe       = true
    scheduled   = true
  }
}
