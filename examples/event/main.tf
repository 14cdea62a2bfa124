# A maintenance window for one record of a pool, announced to the operations team.
resource "kestovar_rdpool" "static" {
  zone  = "example.com."
  name  = "static"
  rdata = ["192.0.2.30", "192.0.2.31"]
}

resource "kestovar_event" "maintenance" {
  zone        = kestovar_rdpool.static.zone
  name        = kestovar_rdpool.static.name
  pool_record = "192.0.2.30"
  event_type  = "MAINTENANCE"
  start       = "2026-12-24T08:00:00Z"
  end         = "2026-12-24T09:30:00Z"
  repeat      = "NEVER"
  notify      = "ops@example.com"
}
