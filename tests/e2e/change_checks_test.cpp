// The checks around a change under the real host: a saved plan meets the service as it is, a
// change of `timeouts` alone sends nothing, and a survey that fails does not stop a create.
#include <gtest/gtest.h>

#include "fixture/kestovar_fixture.h"

namespace e2e {
namespace {

using nlohmann::json;

// `more` lands just before the closing brace, so it must be complete body text ending in a
// newline, as timeouts() returns it.
std::string www(const std::string& ttl, const std::string& more = "") {
  return "resource \"kestovar_record\" \"www\" {\n  zone  = \"example.com.\"\n  name  = \"www\"\n"
         "  type  = \"A\"\n  ttl   = \"" +
         ttl + "\"\n  rdata = [\"192.0.2.10\"]\n" + more + "}\n";
}

std::string timeouts(const std::string& create) {
  return "  timeouts {\n    create = \"" + create + "\"\n  }\n";
}

class ChangeChecksTest : public KestovarTest {};

// The saved plan changes the ttl from 300 to 600 on a plain record set, which gains a pool profile
// before the plan is applied. The apply must fail with a hint at the fitting resource type.
TEST_F(ChangeChecksTest, ASavedPlanOverARecordSetTurnedIntoAPoolIsRefused) {
  workspace_.WriteMain(Main(www("300")));
  Apply();
  workspace_.WriteMain(Main(www("600")));
  auto plan = Terraform({"plan", "-input=false", "-no-color", "-out=saved.tfplan"});
  ASSERT_EQ(plan.exit_code, 0) << plan.out << plan.err;
  const json profile = {{"@context", "http://schemas.kestovar.com/TCPool.jsonschema"},
                        {"rdataInfo", json::array({json::object()})}};
  // Same zone, owner, type, ttl and data as the applied record; only the profile is new.
  emulator_.Admin("POST", "/__admin/store/rrsets",
                  {{"zone", "example.com."},
                   {"ownerName", "www.example.com."},
                   {"rrtype", "A"},
                   {"ttl", 300},
                   {"rdata", {"192.0.2.10"}},
                   {"profile", profile}});
  // The result is dropped on purpose: the empty check after the apply can hold only if this call
  // takes the earlier changes with it.
  RecordSetChanges();
  auto apply = Terraform({"apply", "-input=false", "-no-color", "saved.tfplan"});
  EXPECT_NE(apply.exit_code, 0) << apply.out;
  EXPECT_NE(apply.err.find("manage it as kestovar_tcpool"), std::string::npos) << apply.err;
  EXPECT_TRUE(RecordSetChanges().empty());
  // The refusal has to come before any write, so the profile must still be stored as it was put
  // there.
  const json stored = StoredRRSets();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["profile"], profile);
}

// The two configurations differ only in the create timeout, 5m against 7m, so nothing about the
// record itself is left to send.
TEST_F(ChangeChecksTest, AChangeOfTimeoutsAloneSendsNothing) {
  workspace_.WriteMain(Main(www("300", timeouts("5m"))));
  Apply();
  RecordSetChanges();
  workspace_.WriteMain(Main(www("300", timeouts("7m"))));
  Apply();
  EXPECT_TRUE(RecordSetChanges().empty());
  EXPECT_EQ(Plan().exit_code, 0);
}

TEST_F(ChangeChecksTest, ACreateGoesOutWhenTheSurveyBeforeItFails) {
  // The fault covers GET on this one record set, so the read ahead of the create gets a 403 while
  // the POST is not matched by it.
  emulator_.Admin("POST", "/__admin/faults",
                  {{"method", "GET"},
                   {"path", "/v1/zones/example.com./rrsets/A/www"},
                   {"status", 403},
                   {"body", R"({"errorCode":403,"errorMessage":"not now"})"}});
  workspace_.WriteMain(Main(www("300")));
  auto apply = Terraform({"apply", "-auto-approve", "-input=false", "-no-color"},
                         {{"KESTOVAR_ZONE_SNAPSHOTS", "false"}});
  EXPECT_EQ(apply.exit_code, 0) << apply.out << apply.err;
  // Exactly one POST: the failed read neither holds the create back nor leads to a second one.
  EXPECT_EQ(RecordSetChanges(), std::vector<std::string>{"POST"});
  EXPECT_EQ(StoredRRSets().size(), 1u);
}

}  // namespace
}  // namespace e2e
