# A directional pool: Europe gets one address, the offices another, everyone else a third,
# and requesters from Antarctica get no answer.
resource "kestovar_dirpool" "geo" {
  zone        = "example.com."
  name        = "geo"
  type        = "A"
  description = "by region"

  rdata {
    host = "192.0.2.40"
    geo_info {
      name  = "europe"
      codes = ["DE", "FR", "GB"]
    }
  }

  rdata {
    host = "192.0.2.41"
    ip_info {
      name = "offices"
      ips {
        start = "198.51.100.1"
        end   = "198.51.100.63"
      }
      ips {
        cidr = "203.0.113.0/24"
      }
      ips {
        address = "192.0.2.200"
      }
    }
  }

  rdata {
    host               = "192.0.2.42"
    all_non_configured = true
  }

  no_response {
    geo_info {
      name  = "antarctica"
      codes = ["AQ"]
    }
  }
}
