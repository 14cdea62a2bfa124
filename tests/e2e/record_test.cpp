/*
 * Takes record sets through Terraform runs against the emulator and compares the stored sets, the
 * state and the plan's exit code. Most tests write a configuration, apply it, then alter the
 * configuration, the store or the emulator's answers and look at the next run. An exit code of 2
 * from the plan means pending changes, 0 none and 1 an error, and the tests rely on telling these
 * apart.
 */
#include <gtest/gtest.h>

#include "fixture/kestovar_fixture.h"

namespace e2e {
namespace {

using nlohmann::json;

// The ttl is written as a quoted string, while rdata is pasted in as raw HCL, so callers pass a
// whole list with its brackets and quotes.
std::string wwwRecord(const std::string& type, const std::string& ttl, const std::string& rdata) {
  return R"(
resource "kestovar_record" "www" {
  zone  = "example.com."
  name  = "www"
  type  = ")" +
         type + R"("
  ttl   = ")" +
         ttl + R"("
  rdata = )" +
         rdata + R"(
}
)";
}

class RecordTest : public KestovarTest {};

// Each step relies on the state and store left by the one before: create, change in place,
// replace, recreate after an outside deletion, destroy.
TEST_F(RecordTest, LifecycleOfARecordSet) {
  workspace_.WriteMain(Main(wwwRecord("A", "300", R"(["10.0.0.1", "10.0.0.2"])")));
  Apply();

  auto stored = StoredRRSets();
  ASSERT_EQ(stored.size(), 1u) << stored;
  EXPECT_EQ(stored[0]["ownerName"], "www.example.com.");
  EXPECT_EQ(stored[0]["rrtype"], "A");
  EXPECT_EQ(stored[0]["ttl"], 300);
  EXPECT_EQ(stored[0]["rdata"], json({"10.0.0.2", "10.0.0.1"}));  // set order, not config order
  auto state = StateAttributes("kestovar_record.www");
  EXPECT_EQ(state["id"], "www.example.com.");
  EXPECT_EQ(state["hostname"], "www.example.com.");

  auto again = Plan();
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;

  workspace_.WriteMain(Main(wwwRecord("A", "600", R"(["10.0.0.1", "10.0.0.3"])")));
  auto update = Plan();
  EXPECT_EQ(update.exit_code, 2) << update.out << update.err;
  EXPECT_NE(update.out.find("1 to change, 0 to destroy"), std::string::npos) << update.out;
  Apply();
  stored = StoredRRSets();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["ttl"], 600);
  EXPECT_EQ(stored[0]["rdata"].size(), 2u);

  // A new type can't be applied in place, so A gives way to AAAA by replacement and the store must
  // again hold a single set.
  workspace_.WriteMain(Main(wwwRecord("AAAA", "600", R"(["2001:db8::1"])")));
  auto replace = Plan();
  EXPECT_NE(replace.out.find("must be replaced"), std::string::npos) << replace.out;
  Apply();
  stored = StoredRRSets();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["rrtype"], "AAAA");

  // Removed behind Terraform's back; the refresh must turn this into one addition, not an error.
  emulator_.Admin("DELETE", "/__admin/store/rrsets/example.com./AAAA/www");
  auto recreate = Plan();
  EXPECT_EQ(recreate.exit_code, 2);
  EXPECT_NE(recreate.out.find("1 to add, 0 to change, 0 to destroy"), std::string::npos)
      << recreate.out;
  Apply();
  EXPECT_EQ(StoredRRSets().size(), 1u);

  auto destroy = Terraform({"destroy", "-auto-approve", "-input=false", "-no-color"});
  EXPECT_EQ(destroy.exit_code, 0) << destroy.out << destroy.err;
  EXPECT_TRUE(StoredRRSets().empty());
}

TEST_F(RecordTest, AsynchronousChangesGiveTheSameResults) {
  // Set before the first apply, so that creation is covered too. The store is read right after
  // each run, so a change must have finished by the time Terraform exits.
  emulator_.Admin("PUT", "/__admin/async",
                  {{"enabled", true}, {"polls", 0}, {"final", "COMPLETE"}});
  workspace_.WriteMain(Main(wwwRecord("A", "300", R"(["10.0.0.1", "10.0.0.2"])")));
  Apply();
  auto stored = StoredRRSets();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["rdata"], json({"10.0.0.2", "10.0.0.1"}));
  EXPECT_EQ(Plan().exit_code, 0);

  workspace_.WriteMain(Main(wwwRecord("A", "900", R"(["10.0.0.1", "10.0.0.2"])")));
  Apply();
  EXPECT_EQ(StoredRRSets()[0]["ttl"], 900);

  auto destroy = Terraform({"destroy", "-auto-approve", "-input=false", "-no-color"});
  EXPECT_EQ(destroy.exit_code, 0) << destroy.out << destroy.err;
  EXPECT_TRUE(StoredRRSets().empty());
}

TEST_F(RecordTest, TxtDataIsReadBackUnquoted) {
  workspace_.WriteMain(Main(R"(
resource "kestovar_record" "spf" {
  zone  = "example.com."
  name  = "mail"
  type  = "TXT"
  rdata = ["v=spf1 -all"]
}
)"));
  Apply();
  // Puts the quoted form of the same text into the store. A plan that returns 0 shows that the
  // quotes cause no difference.
  emulator_.Admin("POST", "/__admin/store/rrsets",
                  {{"zone", "example.com."},
                   {"ownerName", "mail.example.com."},
                   {"rrtype", "TXT"},
                   {"ttl", 3600},
                   {"rdata", {"\"v=spf1 -all\""}},
                   {"profile", nullptr}});
  auto plan = Plan();
  EXPECT_EQ(plan.exit_code, 0) << plan.out << plan.err;
  EXPECT_EQ(StateAttributes("kestovar_record.spf")["rdata"], json({"v=spf1 -all"}));
}

TEST_F(RecordTest, ListingThatKeepsFailingFailsTheRefresh) {
  workspace_.WriteMain(Main(wwwRecord("A", "300", R"(["10.0.0.1"])")));
  Apply();
  // Several failures in a row, so that a repeated request meets the fault too. The plan must then
  // fail instead of taking the record for deleted.
  emulator_.Admin("POST", "/__admin/faults",
                  {{"method", "GET"},
                   {"path", "/v1/zones/example.com./rrsets"},
                   {"count", 5},
                   {"status", 500},
                   {"body", ""}});
  // One request per record set, so that the faults meet the read of this one.
  auto plan = Terraform({"plan", "-detailed-exitcode", "-input=false", "-no-color"},
                        {{"KESTOVAR_ZONE_SNAPSHOTS", "false"}});
  EXPECT_EQ(plan.exit_code, 1);
  EXPECT_NE(plan.err.find("not found: "), std::string::npos) << plan.err;
  EXPECT_NE(plan.err.find("Response had non-successful Status"), std::string::npos) << plan.err;
}

TEST_F(RecordTest, ListingWithoutARecordSetIsAnErrorNamingIt) {
  workspace_.WriteMain(Main(wwwRecord("A", "300", R"(["10.0.0.1"])")));
  Apply();
  // One answer that succeeds yet lists nothing. Unlike the deletion in the lifecycle test, this
  // must not be planned as a new record; the error has to carry the set's zone, type and name.
  emulator_.Admin("POST", "/__admin/faults",
                  {{"method", "GET"},
                   {"path", "/v1/zones/example.com./rrsets"},
                   {"count", 1},
                   {"status", 200},
                   {"body", R"({"zoneName":"example.com.","rrsets":[],)"
                            R"("resultInfo":{"totalCount":0,"offset":0,"returnedCount":0}})"}});
  auto plan = Terraform({"plan", "-detailed-exitcode", "-input=false", "-no-color"},
                        {{"KESTOVAR_ZONE_SNAPSHOTS", "false"}});
  EXPECT_EQ(plan.exit_code, 1);
  EXPECT_NE(plan.err.find("zones/example.com./rrsets/A/www"), std::string::npos) << plan.err;
}

TEST_F(RecordTest, BadCredentialsFailTheFirstOperationClearly) {
  workspace_.WriteMain(Main(wwwRecord("A", "300", R"(["10.0.0.1"])")));
  // With no record in the state, the wrong password shows up at the create. The message must say
  // so without repeating the password, and nothing may be stored.
  auto r = Terraform({"apply", "-auto-approve", "-input=false", "-no-color"},
                     {{"KESTOVAR_PASSWORD", "wrong-password"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("create failed: "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("wrong-password"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("plugin crashed"), std::string::npos) << r.err;
  EXPECT_TRUE(StoredRRSets().empty());
}

}  // namespace
}  // namespace e2e
