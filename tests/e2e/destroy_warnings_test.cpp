// A planned destroy of a record set names what the service deletes with it.
#include <gtest/gtest.h>

#include "fixture/kestovar_fixture.h"

namespace e2e {
namespace {

// The probe takes zone and name from kestovar_record.app, which makes Terraform create it after
// that record and destroy it before. The record "plain" has no probe and serves as the
// counterexample for the warning.
const char* kResources = R"(
resource "kestovar_record" "app" {
  zone  = "example.com."
  name  = "app"
  type  = "A"
  rdata = ["192.0.2.20"]
}

resource "kestovar_rdpool" "empty" {
  zone  = "example.com."
  name  = "empty"
  rdata = ["192.0.2.31", "192.0.2.32"]
}

resource "kestovar_probe_ping" "web" {
  zone      = kestovar_rdpool.web.zone
  name      = kestovar_rdpool.web.name
  agents    = ["NEW_YORK", "DALLAS"]
  threshold = 2
  interval  = "ONE_MINUTE"
  ping_probe {
    packets     = 4
    packet_size = 64
  }
}

resource "kestovar_rdpool" "web" {
  zone  = "example.com."
  name  = "web"
  rdata = ["192.0.2.41", "192.0.2.42"]
}
)";

class DestroyWarnings : public KestovarTest {};

TEST_F(DestroyWarnings, PlanDestroyNamesOnlyWhatGoesWithARecordSetUnseen) {
  workspace_.WriteMain(Main(kResources));
  Apply();
  const std::string probe_id = StateAttributes("kestovar_probe_ping.web")["id"];
  emulator_.Admin("DELETE", "/__admin/requests");

  auto plan = Terraform({"plan", "-destroy", "-no-color", "-input=false"});
  ASSERT_EQ(plan.exit_code, 0) << plan.out << plan.err;
  EXPECT_NE(plan.out.find("Warning: Destroying kestovar_rdpool web.example.com. also deletes "
                          "what hangs below it"),
            std::string::npos)
      << plan.out;
  EXPECT_NE(plan.out.find("PING probe " + probe_id), std::string::npos) << plan.out;
  // A pool with nothing below it, and a plain record set: their destroys in the plan say it all.
  EXPECT_EQ(plan.out.find("empty.example.com. also deletes"), std::string::npos) << plan.out;
  EXPECT_EQ(plan.out.find("Destroying kestovar_record"), std::string::npos) << plan.out;
  EXPECT_NE(plan.out.find("Plan: 0 to add, 0 to change, 4 to destroy."), std::string::npos);
  // A plain record set holds no probes, notifications or events: nothing below it is listed.
  for (const auto& r : emulator_.Admin("GET", "/__admin/requests")) {
    EXPECT_EQ(r["path"].get<std::string>().find("/rrsets/A/app/"), std::string::npos) << r;
  }

  auto destroy = Terraform({"destroy", "-auto-approve", "-no-color", "-input=false"});
  ASSERT_EQ(destroy.exit_code, 0) << destroy.out << destroy.err;
  EXPECT_TRUE(StoredRRSets().empty());
}

}  // namespace
}  // namespace e2e
