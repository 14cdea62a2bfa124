# The record set that carries the probe.
resource "kestovar_record" "app" {
  zone  = "example.com."
  name  = "app"
  type  = "A"
  rdata = ["192.0.2.20", "192.0.2.21"]
}

# A ping probe: each agent pings the record set's addresses.
resource "kestovar_probe_ping" "app" {
  zone      = kestovar_record.app.zone
  name      = kestovar_record.app.name
  agents    = ["NEW_YORK", "DALLAS", "PALO_ALTO"]
  threshold = 2
  interval  = "ONE_MINUTE"

  ping_probe {
    packets     = 4
    packet_size = 64

    limit {
      name     = "lossPercent"
      warning  = 10
      critical = 20
      fail     = 50
    }
  }
}
