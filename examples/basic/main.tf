# Record sets in one zone. The provider reads its settings from KESTOVAR_USERNAME,
# KESTOVAR_PASSWORD and KESTOVAR_BASEURL when the provider block leaves them out.
terraform {
  required_providers {
    kestovar = {
      source = "kestovar/kestovar"
    }
  }
}

provider "kestovar" {}

variable "zone" {
  type    = string
  default = "example.com."
}

resource "kestovar_record" "www" {
  zone  = var.zone
  name  = "www"
  type  = "A"
  ttl   = "300"
  rdata = ["192.0.2.10", "192.0.2.11"]
}

resource "kestovar_record" "spf" {
  zone  = var.zone
  name  = "mail"
  type  = "TXT"
  rdata = ["v=spf1 -all"]
}

resource "kestovar_record" "docs" {
  zone  = var.zone
  name  = "docs"
  type  = "CNAME"
  rdata = ["www.example.com."]
}

# A traffic-controller pool: the service answers with the healthy records by priority and
# weight, and falls back to the backup record when none is left.
resource "kestovar_tcpool" "app" {
  zone                         = var.zone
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

# A ping probe on the pool's record set: the service pings the pool's records from each agent.
resource "kestovar_probe_ping" "app" {
  zone        = var.zone
  name        = kestovar_tcpool.app.name
  pool_record = "192.0.2.20"
  agents      = ["NEW_YORK", "DALLAS", "PALO_ALTO"]
  threshold   = 2
  interval    = "ONE_MINUTE"

  ping_probe {
    packets     = 4
    packet_size = 64

    limit {
      name     = "lossPercent"
      warning  = 10
      critical = 20
      fail     = 50
    }
    limit {
      name     = "total"
      warning  = 400
      critical = 800
      fail     = 1200
    }
  }
}

# An HTTP probe with two transactions: the front page, then a login that may redirect.
resource "kestovar_probe_http" "app" {
  zone      = var.zone
  name      = kestovar_tcpool.app.name
  agents    = ["NEW_YORK", "DALLAS"]
  threshold = 1

  http_probe {
    transaction {
      method = "GET"
      url    = "https://app.example.com/"

      limit {
        name     = "run"
        warning  = 1000
        critical = 2000
        fail     = 5000
      }
    }
    transaction {
      method           = "POST"
      url              = "https://app.example.com/login"
      transmitted_data = "user=probe"
      follow_redirects = true

      limit {
        name     = "connect"
        warning  = 200
        critical = 500
        fail     = 1000
      }
    }
    total_limits {
      warning  = 2000
      critical = 4000
      fail     = 8000
    }
  }
}

# A resource-distribution pool: the records are handed out in a fixed order.
resource "kestovar_rdpool" "static" {
  zone        = var.zone
  name        = "static"
  order       = "FIXED"
  description = "static content"
  rdata       = ["192.0.2.30", "192.0.2.31"]
}

# A directional pool: requesters in Europe get one address, the company's networks another,
# everyone else a third; requesters from Antarctica get no answer at all.
resource "kestovar_dirpool" "geo" {
  zone        = var.zone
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

output "www_hostname" {
  value = kestovar_record.www.hostname
}

output "app_hostname" {
  value = kestovar_tcpool.app.hostname
}

output "geo_hostname" {
  value = kestovar_dirpool.geo.hostname
}
