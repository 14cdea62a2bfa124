# The record set that carries the probe.
resource "kestovar_record" "web" {
  zone  = "example.com."
  name  = "web"
  type  = "A"
  rdata = ["192.0.2.30"]
}

# An HTTP probe with two requests: the front page, then a login that may redirect.
resource "kestovar_probe_http" "web" {
  zone      = kestovar_record.web.zone
  name      = kestovar_record.web.name
  agents    = ["NEW_YORK", "DALLAS"]
  threshold = 1

  http_probe {
    transaction {
      method = "GET"
      url    = "https://web.example.com/"

      limit {
        name     = "run"
        warning  = 1000
        critical = 2000
        fail     = 5000
      }
    }
    transaction {
      method           = "POST"
      url              = "https://web.example.com/login"
      transmitted_data = "user=probe"
      follow_redirects = true
    }
    total_limits {
      warning  = 2000
      critical = 4000
      fail     = 8000
    }
  }
}
