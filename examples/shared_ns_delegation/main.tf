# The team that runs the subzone team.example.com. adds the delegation to its own name servers;
# another team's configuration may add more name servers to the same NS record set.
resource "kestovar_record_value" "delegation" {
  for_each = toset(["ns1.team-dns.example.net.", "ns2.team-dns.example.net."])

  zone  = "example.com."
  name  = "team"
  type  = "NS"
  value = each.value
}
