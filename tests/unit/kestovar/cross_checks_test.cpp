/*
 * Plans several resources one after the other against a zone's live record sets and checks which
 * collisions CrossChecks reports. A step becomes a configuration, PlannedRecordSetOf turns that
 * into a record set, and the set goes to Plan or Delete of one CrossChecks object. That object
 * remembers earlier steps, so the order of the steps is part of each case. In these cases two
 * clashing resources in the configuration give an error, a clash with a live record set gives a
 * warning, and an MX, SRV or NS target that is a CNAME gives a warning either way.
 */
#include "kestovar/checks/cross_checks.h"

#include <gtest/gtest.h>

#include "kestovar/resources/resource_kestovar_record.h"
#include "kestovar/resources/resource_kestovar_tcpool.h"
#include "pool_fixture.h"

namespace kestovar {
namespace {

using schema::Value;
using testing::Obj;
using testing::Str;
using testing::StringSet;

// One plan: a resource's configuration, or a destroy of the record set it held.
struct PlanStep {
  std::string type_name;
  std::string name;
  // The type and rdata matter for records alone: configOfStep builds a pool from its zone and
  // name, so pool steps leave both empty.
  std::string type;
  std::vector<std::string> rdata;
  // Separates a replacement from a duplicate. When the first of two plans for one record set had a
  // prior state, the second counts as the other half of a replacement and nothing is reported;
  // when neither had one, the pair is an error.
  bool had_prior = false;
  // Sends the step to Delete, after which the live copy of that record set no longer counts
  // against later steps. The destroy therefore has to come before the step that takes over the
  // name.
  bool destroy = false;
};

// Leaves had_prior and destroy at their false defaults, which describes a resource planned for the
// first time.
PlanStep plannedRecord(std::string name, std::string type, std::vector<std::string> rdata) {
  return {"kestovar_record", std::move(name), std::move(type), std::move(rdata)};
}

Value configOfStep(const PlanStep& s) {
  if (s.type_name == "kestovar_tcpool") {
    return Obj(resourceKestovarTcpool().schema,
               {{"zone", Str("example.com.")}, {"name", Str(s.name)}});
  }
  return Obj(resourceKestovarRecord().schema, {{"zone", Str("example.com.")},
                                               {"name", Str(s.name)},
                                               {"type", Str(s.type)},
                                               {"rdata", StringSet(s.rdata)}});
}

LiveZone liveZoneOf(const std::vector<LiveRecordSet>& record_sets) {
  // The zone and the live names are written without the final dot, while configurations say
  // "example.com.". The checks match the two forms, and the findings print names with the dot.
  LiveZone zone{"example.com", {}, {}, {}};
  for (const auto& r : record_sets) zone.Add(r);
  return zone;
}

// "E summary | detail" or "W summary | detail" of every finding of every step.
std::vector<std::string> crossFindings(const std::vector<PlanStep>& steps, const LiveZone& live) {
  // One object serves all steps of a case, as a collision shows only when the second of its two
  // resources is planned. A fresh object per step would find no clashes inside the configuration.
  CrossChecks checks;
  std::vector<std::string> out;
  for (const auto& s : steps) {
    const Value config = configOfStep(s);
    auto planned = PlannedRecordSetOf(s.type_name, config);
    if (!planned) {
      // Marks the test as failed but does not end it, so the loop has to skip the step itself
      // before the empty result is dereferenced.
      ADD_FAILURE() << "no record set for " << s.name;
      continue;
    }
    if (s.destroy) {
      checks.Delete(*planned);
      continue;
    }
    for (const auto& d : checks.Plan(*planned, config, s.had_prior, &live)) {
      out.push_back(std::string(d.severity == schema::Severity::kError ? "E " : "W ") + d.summary +
                    " | " + d.detail);
    }
  }
  return out;
}

const char* kWwwA = R"(kestovar_record (zone "example.com.", name "www", type "A"))";
const char* kWwwCname = R"(kestovar_record (zone "example.com.", name "www", type "CNAME"))";
const char* kMailCname = R"(kestovar_record (zone "example.com.", name "mail", type "CNAME"))";
const char* kApexMx = R"(kestovar_record (zone "example.com.", name "@", type "MX"))";

TEST(CrossChecks, EachFindingNamesWhatCollides) {
  struct Case {
    std::string name;
    std::vector<PlanStep> steps;
    // The data is left empty where name and type decide the case. The live MX does need it, and
    // gives the bare target "mail.example.com" with no preference number, unlike the planned form
    // "10 mail".
    std::vector<LiveRecordSet> live;
    // Each finding, in order: its severity letter and texts it holds.
    std::vector<std::vector<std::string>> expected;
  };
  // Every zone has SOA and NS at its apex, so the sound configuration is checked beside them:
  // planning an MX and a TXT there must stay quiet, while a CNAME there is an error even with no
  // live data.
  const std::vector<LiveRecordSet> apex = {{"example.com", "SOA", {}},
                                           {"example.com", "NS", {"ns1.example.net"}}};
  // Names are compared in full and without case: "10 MAIL" in zone example.com. leads to
  // mail.example.com. In the case with both sets planned and live, the CNAME comes first and meets
  // only the live A, a warning; the A then meets the planned CNAME, an error, and the live CNAME
  // adds no third finding. The MX "0 ." names no host and draws nothing.
  const Case cases[] = {
      {"a sound configuration",
       {plannedRecord("www", "A", {"192.0.2.1"}), plannedRecord("www", "AAAA", {"2001:db8::1"}),
        plannedRecord("alias", "CNAME", {"www.example.com."}),
        plannedRecord("@", "MX", {"10 mail"}), plannedRecord("mail", "A", {"192.0.2.2"}),
        plannedRecord("@", "TXT", {"v=spf1 -all"}),
        plannedRecord("_sip._tcp", "SRV", {"10 5 5060 www.example.com."}),
        plannedRecord("sub", "NS", {"ns1.example.net."}), plannedRecord("nomail", "MX", {"0 ."})},
       apex,
       {}},
      {"one record set written in two forms",
       {plannedRecord("www", "A", {"192.0.2.1"}),
        plannedRecord("WWW.example.com.", "a", {"192.0.2.2"})},
       {},
       {{"E Two resources for the record set www.example.com. (A)", kWwwA,
         R"(kestovar_record (zone "example.com.", name "WWW.example.com.", type "a"))"}}},
      {"a pool and a record for one record set",
       {{"kestovar_tcpool", "app", "", {}}, plannedRecord("app", "A", {"192.0.2.1"})},
       {},
       {{"E Two resources for the record set app.example.com. (A)",
         R"(kestovar_tcpool (zone "example.com.", name "app") and kestovar_record)"}}},
      {"one configuration planned twice without a prior",
       {plannedRecord("www", "A", {"192.0.2.1"}), plannedRecord("www", "A", {"192.0.2.1"})},
       {},
       {{"E Two resources for the record set www.example.com. (A)"}}},
      {"the second plan of a replacement",
       {{"kestovar_record", "www", "A", {"192.0.2.1"}, true},
        plannedRecord("www", "A", {"192.0.2.1"})},
       {},
       {}},
      {"a CNAME planned before an A at its name",
       {plannedRecord("www", "CNAME", {"web.example.net."}),
        plannedRecord("www", "A", {"192.0.2.1"})},
       {},
       {{"E A CNAME beside other data at www.example.com.", kWwwCname, kWwwA, "RFC 1034"}}},
      {"an A planned before a CNAME at its name",
       {plannedRecord("www.example.com.", "A", {"192.0.2.1"}),
        plannedRecord("www", "cname", {"x.example."})},
       {},
       {{"E A CNAME beside other data at www.example.com.",
         R"(kestovar_record (zone "example.com.", name "www.example.com.", type "A"))"}}},
      {"DNSSEC records beside a CNAME",
       {plannedRecord("www", "CNAME", {"web.example.net."}), plannedRecord("www", "RRSIG", {"x"}),
        plannedRecord("www", "NSEC", {"y"})},
       {},
       {}},
      {"a CNAME at the apex",
       {plannedRecord("@", "CNAME", {"web.example.net."})},
       {},
       {{"E A CNAME at the apex of zone example.com.", "SOA and NS"}}},
      {"a CNAME at the apex written in full",
       {plannedRecord("example.com.", "CNAME", {"web.example.net."})},
       {},
       {{"E A CNAME at the apex of zone example.com."}}},
      {"a CNAME beside a live A",
       {plannedRecord("www", "CNAME", {"web.example.net."})},
       {{"www.example.com", "A", {}}},
       {{"W A CNAME beside other data at www.example.com.", kWwwCname,
         "the record set www.example.com. (A) that the zone holds now"}}},
      {"an MX beside a live CNAME",
       {plannedRecord("www", "MX", {"10 mail.example.net."})},
       {{"www.example.com", "CNAME", {}}},
       {{"W A CNAME beside other data at www.example.com.",
         R"(kestovar_record (zone "example.com.", name "www", type "MX") puts MX records beside)",
         "www.example.com. (CNAME) that the zone holds now"}}},
      {"a CNAME beside a live A this run deletes",
       {{"kestovar_record", "www", "A", {"192.0.2.1"}, true, true},
        plannedRecord("www", "CNAME", {"web.example.net."})},
       {{"www.example.com", "A", {}}},
       {}},
      {"a CNAME and an A both in the configuration and live",
       {plannedRecord("www", "CNAME", {"web.example.net."}),
        plannedRecord("www", "A", {"192.0.2.1"})},
       {{"www.example.com", "A", {}}, {"www.example.com", "CNAME", {}}},
       {{"W A CNAME beside other data"}, {"E A CNAME beside other data", kWwwCname, kWwwA}}},
      {"a record set that is live already",
       {plannedRecord("www", "CNAME", {"web.example.net."}),
        plannedRecord("mail", "A", {"192.0.2.2"})},
       {{"www.example.com", "CNAME", {}}, {"mail.example.com", "A", {}}},
       {}},
      {"an MX planned before its target's CNAME",
       {plannedRecord("@", "MX", {"10 mail.example.com."}),
        plannedRecord("mail", "CNAME", {"x.example.net."})},
       {},
       {{"W The MX target mail.example.com. is a CNAME", kApexMx, kMailCname, "RFC 2181"}}},
      {"an MX planned after its target's CNAME",
       {plannedRecord("mail", "CNAME", {"x.example.net."}), plannedRecord("@", "MX", {"10 MAIL"})},
       {},
       {{"W The MX target mail.example.com. is a CNAME", kApexMx, kMailCname}}},
      {"an SRV whose target is a live CNAME",
       {plannedRecord("_sip._tcp", "SRV", {"10 5 5060 sip.example.com."})},
       {{"sip.example.com", "CNAME", {}}},
       {{"W The SRV target sip.example.com. is a CNAME",
         "the record set sip.example.com. (CNAME) that the zone holds now"}}},
      {"an NS whose target is a CNAME",
       {plannedRecord("ns", "CNAME", {"x.example.net."}),
        plannedRecord("sub", "NS", {"ns.example.com."})},
       {},
       {{"W The NS target ns.example.com. is a CNAME"}}},
      {"a CNAME that a live MX names",
       {plannedRecord("mail", "CNAME", {"x.example.net."})},
       {{"example.com", "MX", {"mail.example.com"}}},
       {{"W The MX target mail.example.com. is a CNAME",
         "the record set example.com. (MX) that the zone holds now", kMailCname}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = crossFindings(c.steps, liveZoneOf(c.live));
    // Ends the case on a wrong number of findings, so the loop below can use one index for both
    // lists.
    ASSERT_EQ(found.size(), c.expected.size()) << ::testing::PrintToString(found);
    for (size_t i = 0; i < found.size(); ++i) {
      // Each text has to occur somewhere in the finding; their order inside it is not checked.
      for (const auto& text : c.expected[i]) {
        EXPECT_NE(found[i].find(text), std::string::npos) << found[i] << "\nlacks: " << text;
      }
    }
  }
}

}  // namespace
}  // namespace kestovar
