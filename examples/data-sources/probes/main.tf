# Lists the probes of a record set: the identifiers are what an import of a probe needs
# (ZONE/NAME/PROBE_ID).
resource "kestovar_record" "app" {
  zone  = "example.com."
  name  = "app"
  type  = "A"
  rdata = ["192.0.2.20"]
}

resource "kestovar_probe_ping" "app" {
  zone      = kestovar_record.app.zone
  name      = kestovar_record.app.name
  agents    = ["NEW_YORK", "DALLAS"]
  threshold = 1
  interval  = "ONE_MINUTE"
}

data "kestovar_probes" "app" {
  zone = kestovar_record.app.zone
  name = kestovar_record.app.name

  depends_on = [kestovar_probe_ping.app]
}

output "probe_imports" {
  value = [for p in data.kestovar_probes.app.probes : "example.com./app/${p.id}"]
}
