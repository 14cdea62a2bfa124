#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fixture/kestovar_fixture.h"

namespace e2e {
namespace {

using nlohmann::json;

// Five resources, each one record set in zone1.; the test's read count of 5 and the owner names it
// changes depend on this list.
const char* kAllRecordSetTypes = R"(
resource "kestovar_record" "www" {
  zone  = "zone1."
  name  = "www"
  type  = "A"
  ttl   = "300"
  rdata = ["192.0.2.10", "192.0.2.11"]
}

resource "kestovar_record" "txt" {
  zone  = "zone1."
  name  = "@"
  type  = "TXT"
  rdata = ["v=spf1 -all"]
}

resource "kestovar_tcpool" "app" {
  zone                = "zone1."
  name                = "app"
  description         = "app servers"
  ttl                 = 60
  backup_record_rdata = "192.0.2.99"

  rdata {
    host   = "192.0.2.20"
    weight = 4
  }
  rdata {
    host     = "192.0.2.21"
    priority = 2
  }
}

resource "kestovar_rdpool" "static" {
  zone        = "zone1."
  name        = "static.zone1."
  order       = "FIXED"
  description = "static content"
  rdata       = ["192.0.2.30", "192.0.2.31"]
}

resource "kestovar_dirpool" "geo" {
  zone        = "zone1."
  name        = "geo"
  type        = "A"
  description = "by region"

  rdata {
    host = "192.0.2.40"
    geo_info {
      name  = "europe"
      codes = ["DE", "FR"]
    }
  }
  rdata {
    host               = "192.0.2.42"
    all_non_configured = true
  }
}
)";

const char* kRecordsOfEachType = R"(
resource "kestovar_record" "a" {
  zone  = "zone1."
  name  = "www"
  type  = "A"
  rdata = ["192.0.2.10"]
}

resource "kestovar_record" "aaaa" {
  zone  = "zone1."
  name  = "www"
  type  = "AAAA"
  rdata = ["2001:db8::10"]
}

resource "kestovar_record" "cname" {
  zone  = "zone1."
  name  = "alias"
  type  = "CNAME"
  rdata = ["www.zone1."]
}

resource "kestovar_record" "txt" {
  zone  = "zone1."
  name  = "@"
  type  = "TXT"
  rdata = ["v=spf1 -all"]
}
)";

class ZoneSnapshotTest : public KestovarTest {
 protected:
  // The refreshed state and the drift a refresh-only plan finds, with snapshots on or off.
  json RefreshedPlan(bool snapshots) {
    const std::string file = snapshots ? "with.tfplan" : "without.tfplan";
    auto plan = Terraform({"plan", "-refresh-only", "-input=false", "-no-color", "-out=" + file},
                          {{"KESTOVAR_ZONE_SNAPSHOTS", snapshots ? "true" : "false"}});
    EXPECT_EQ(plan.exit_code, 0) << plan.out << plan.err;
    auto shown = Terraform({"show", "-json", file});
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    const json document = json::parse(shown.out, nullptr, false);
    // Only these two members are compared, since other parts of a plan document, such as its
    // timestamp, differ between runs. A member that is absent becomes null.
    return json{{"prior_state", document.value("prior_state", json())},
                {"resource_drift", document.value("resource_drift", json())}};
  }

  // The single record-set reads (not listings of the whole zone) in the emulator's log.
  int SingleReads() const { return Reads(false); }
  // The pages of listings of the whole zone in the emulator's log.
  int ListingPages() const { return Reads(true); }

 private:
  int Reads(bool listings) const {
    int reads = 0;
    for (const auto& entry : emulator_.Admin("GET", "/__admin/requests")) {
      const std::string path = entry.value("path", "");
      if (entry["method"] == "GET" && path.find("/rrsets/") != std::string::npos &&
          (path.find("/rrsets/ANY") != std::string::npos) == listings) {
        ++reads;
      }
    }
    return reads;
  }
};

TEST_F(ZoneSnapshotTest, PlanStateIsTheSameWithAndWithoutSnapshots) {
  workspace_.WriteMain(Main(kAllRecordSetTypes));
  Apply();
  // Drift behind the host's back: a changed TTL, a changed pool record and a deleted pool.
  for (json rrset : StoredRRSets()) {
    // The loop variable is a copy, so a change reaches the store only through the POST below.
    if (rrset["ownerName"] == "www.zone1.") rrset["ttl"] = 900;
    if (rrset["ownerName"] == "geo.zone1.") rrset["rdata"][0] = "192.0.2.49";
    if (rrset["ownerName"] == "www.zone1." || rrset["ownerName"] == "geo.zone1.") {
      emulator_.Admin("POST", "/__admin/store/rrsets", rrset);
    }
  }
  emulator_.Admin("DELETE", "/__admin/store/rrsets/zone1./A/static.zone1.");

  // Drops the requests made by the apply from the count.
  emulator_.Admin("DELETE", "/__admin/requests");
  const json without = RefreshedPlan(false);
  EXPECT_EQ(SingleReads(), 5);
  emulator_.Admin("DELETE", "/__admin/requests");
  // A refresh-only plan that is not applied leaves the stored state alone, so this run meets the
  // same drift as the first.
  const json with = RefreshedPlan(true);
  // Only the deleted pool, which the listing lacks, is asked for on its own.
  EXPECT_EQ(SingleReads(), 1);

  EXPECT_EQ(with, without);
  // Equal results could both be empty; the three entries expected are www, geo and static.
  EXPECT_EQ(without["resource_drift"].size(), 3u) << without["resource_drift"].dump(1);
}

// A service that writes each type with its number ("A (1)") in its answers: the listing still
// serves every read, and the plan after the apply is empty.
TEST_F(ZoneSnapshotTest, TypesWrittenWithTheirNumberAreFoundInTheListing) {
  emulator_.Admin("PUT", "/__admin/config", {{"rrtype_codes", true}});
  workspace_.WriteMain(Main(kRecordsOfEachType));
  Apply();
  emulator_.Admin("DELETE", "/__admin/requests");
  const auto plan = Plan();
  EXPECT_EQ(plan.exit_code, 0) << plan.out << plan.err;
  EXPECT_EQ(ListingPages(), 1);
  EXPECT_EQ(SingleReads(), 0);
}

}  // namespace
}  // namespace e2e
