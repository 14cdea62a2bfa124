/*
 * Renders zone contents built in memory into configuration text and checks the main part, the
 * import part, the count of resources and the list of refusals. set(), tcpool() and probe() build
 * the input, and RenderZone does everything under test in one call. The tests cover a block per
 * record set, the shared `for_each` form for larger zones, and what is refused with a reason.
 */
#include "kestovar/export/zone_config.h"

#include <gtest/gtest.h>

#include "kestovar/records/common.h"

namespace kestovar::exporter {
namespace {

// A record set at the default TTL of 3600 gets no `ttl` line in the output, so a test that wants
// to see one passes another value.
ZoneRecordSet set(const std::string& owner, const std::string& type, std::vector<std::string> rdata,
                  ksvrsdk::RawProfile profile = nullptr, int64_t ttl = 3600) {
  ZoneRecordSet s;
  s.rrset.OwnerName = owner;
  s.rrset.RRType = type;
  s.rrset.TTL = ttl;
  s.rrset.RData = std::move(rdata);
  s.rrset.Profile = std::move(profile);
  // Derived last because it looks at the finished record set; fields assigned after this call
  // would not be reflected in the type.
  s.resource_type = resourceTypeOf(s.rrset);
  return s;
}

// Builds a pool profile with one `rdataInfo` entry per record. The count is a parameter so that a
// test can make it disagree with the record data.
ksvrsdk::RawProfile tcpool(size_t records) {
  nlohmann::json infos = nlohmann::json::array();
  for (size_t i = 0; i < records; ++i) {
    infos.push_back({{"state", "NORMAL"},
                     {"runProbes", true},
                     {"priority", 1},
                     {"threshold", 1},
                     {"weight", 2}});
  }
  return {{"@context", std::string(ksvrsdk::ProfileSchemaTCPool)},
          {"description", "d"},
          {"runProbes", true},
          {"actOnProbes", true},
          {"rdataInfo", infos}};
}

ksvrsdk::ProbeInfoDTO probe(const std::string& id, const std::string& type) {
  ksvrsdk::ProbeInfoDTO p;
  p.ID = id;
  p.ProbeType = type;
  p.Interval = "FIVE_MINUTES";
  p.Agents = std::vector<std::string>{"DALLAS"};
  p.Threshold = 1;
  return p;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ZoneConfigTest, FewPlainRecordSetsGetABlockEach) {
  // `a-b` and `a_b` both turn into `a_b_a`, which forces a numbered second name. The TXT value
  // carries its own quotes, as record data does.
  ZoneContents zone{
      "example.com.",
      {set("www.example.com.", "A", {"192.0.2.1"}, nullptr, 300),
       set("example.com.", "TXT", {"\"v=spf1 -all\""}), set("a-b.example.com.", "A", {"192.0.2.2"}),
       set("a_b.example.com.", "A", {"192.0.2.3"})}};
  const ZoneConfig config = RenderZone(zone, {});
  EXPECT_EQ(config.resources, 4u);
  EXPECT_TRUE(config.refused.empty());
  EXPECT_TRUE(contains(config.main, "required_version = \">= 1.5\"")) << config.main;
  EXPECT_TRUE(contains(config.main, R"(resource "kestovar_record" "www_a" {
  zone  = local.zone
  name  = "www"
  type  = "A"
  ttl   = "300"
  rdata = ["192.0.2.1"]
})")) << config.main;
  // The quotes inside the TXT data are dropped, so the literal shows one pair and not an escaped
  // second one.
  EXPECT_TRUE(contains(config.main, R"(resource "kestovar_record" "apex_txt" {
  zone  = local.zone
  name  = "example.com."
  type  = "TXT"
  rdata = ["v=spf1 -all"]
})")) << config.main;
  EXPECT_TRUE(contains(config.main, "\"a_b_a\"") && contains(config.main, "\"a_b_a_2\""))
      << config.main;
  // The import identifier is zone, owner and type joined by slashes, with the owner in full even
  // where the resource has a short name.
  EXPECT_TRUE(contains(config.imports, R"(import {
  to = kestovar_record.apex_txt
  id = "example.com./example.com./TXT"
})")) << config.imports;
  EXPECT_FALSE(contains(config.imports, "for_each"));
}

TEST(ZoneConfigTest, ManyPlainRecordSetsShareOneForEachUnlessTurnedOff) {
  ZoneContents zone{"example.com.", {}};
  // Exactly the threshold count, the smallest zone that switches to the shared form.
  for (size_t i = 0; i < kForEachFrom; ++i) {
    zone.record_sets.push_back(set("h" + std::to_string(i) + ".example.com.", "A", {"192.0.2.1"}));
  }
  const ZoneConfig mapped = RenderZone(zone, {});
  // Counts record sets, not blocks: one `for_each` resource still stands for all of them.
  EXPECT_EQ(mapped.resources, kForEachFrom);
  // Import blocks accept `for_each` from Terraform 1.7 on, hence the higher minimum than the 1.5
  // that plain import blocks need.
  EXPECT_TRUE(contains(mapped.main, "required_version = \">= 1.7\"")) << mapped.main;
  // The map key is the name the record set would have had as a block of its own.
  EXPECT_TRUE(contains(mapped.main, "    h0_a = {\n      name  = \"h0\"\n")) << mapped.main;
  EXPECT_TRUE(contains(mapped.main, "  for_each = local.records\n")) << mapped.main;
  EXPECT_TRUE(contains(mapped.imports, "to       = kestovar_record.records[each.key]"))
      << mapped.imports;

  const ZoneConfig separate = RenderZone(zone, {.for_each = false});
  EXPECT_EQ(separate.resources, kForEachFrom);
  EXPECT_FALSE(contains(separate.main, "for_each")) << separate.main;
  EXPECT_TRUE(contains(separate.main, R"(resource "kestovar_record" "h5_a")")) << separate.main;
}

TEST(ZoneConfigTest, WhatNoResourceTypeHoldsIsListedAndLeftOut) {
  // A valid pool with one probe that can be exported and one that cannot: the TCP probe is refused
  // without taking the pool or the PING probe with it.
  auto pool = set("app.example.com.", "A", {"192.0.2.1"}, tcpool(1));
  pool.items.probes = {probe("p1", "PING"), probe("p2", "TCP")};
  // Two records against a profile describing one. The pool is refused, and its probe goes too,
  // since it would have no pool to refer to.
  auto mismatched = set("bad.example.com.", "A", {"192.0.2.1", "192.0.2.2"}, tcpool(1));
  mismatched.items.probes = {probe("p3", "PING")};
  ZoneContents zone{
      "example.com.",
      {pool, mismatched, set("v6.example.com.", "AAAA", {"2001:db8::1"}, tcpool(1)),
       set("example.com.", "SOA", {"ns. host. 1 2 3 4 5"}),
       set("sb.example.com.", "A", {}, {{"@context", std::string(ksvrsdk::ProfileSchemaSBPool)}}),
       set("x/y.example.com.", "A", {"192.0.2.9"})}};
  const ZoneConfig config = RenderZone(zone, {});
  std::vector<std::string> refused;
  for (const auto& r : config.refused) refused.push_back(r.object + ": " + r.reason);
  // Refusals come ordered by owner, not as given: `v6` is third in the input but follows
  // `example.com.` and `sb` here. A refused probe is listed next to the record set it belongs to.
  EXPECT_EQ(refused,
            (std::vector<std::string>{
                "probe p2 (TCP) of app.example.com.: no resource type manages probes of type TCP",
                "record set bad.example.com. A: the profile describes 1 records but the record "
                "set has 2",
                "probe p3 (PING) of bad.example.com.: its pool is not exported",
                "record set example.com. SOA: the service keeps the zone's SOA record set itself",
                "record set sb.example.com. A: no resource type manages a pool whose profile "
                "\"@context\" is http://schemas.kestovar.com/SBPool.jsonschema",
                "record set v6.example.com. AAAA: a traffic-controller pool of type AAAA: the "
                "resource type manages A record sets only",
                "record set x/y.example.com. A: invalid name \"x/y\": a request path part may not "
                "hold \"/\"",
            }))
      << testing::PrintToString(refused);
  // The pool `app_a` and its PING probe are all that is left of six record sets and three probes.
  EXPECT_EQ(config.resources, 2u) << config.main;
  EXPECT_TRUE(contains(config.main, R"(resource "kestovar_probe_ping" "app_ping")"));
  // The probe refers to the pool's attribute instead of repeating the name, which makes Terraform
  // create the pool first.
  EXPECT_TRUE(contains(config.main, "name      = kestovar_tcpool.app_a.name")) << config.main;
}

}  // namespace
}  // namespace kestovar::exporter
