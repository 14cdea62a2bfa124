# A traffic-controller pool: the service serves the healthy records by priority and weight,
# and falls back to the backup record when none is left.
resource "kestovar_tcpool" "app" {
  zone                         = "example.com."
  name                         = "app"
  description                  = "app servers"
  ttl                          = 60
  backup_record_rdata          = "192.0.2.99"
  backup_record_failover_delay = 30

  rdata {
    host   = "192.0.2.20"
    weight = 4
  }

  rdata {
    host     = "192.0.2.21"
    priority = 2
  }
}
