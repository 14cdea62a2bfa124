// The zone guard and the checks across record sets, as the host's plans meet them.
#include <gtest/gtest.h>

#include <string>

#include "fixture/kestovar_fixture.h"

namespace e2e {
namespace {

using nlohmann::json;

// Checks what a plan refuses: deleting too large a share of a zone, and a CNAME beside other data
// at one name. The tests apply generated record sets, in one case next to seeded ones that
// Terraform's state does not know, and pass the guard's settings as environment variables of a
// single run. The host wraps its messages, so error output is joined into one line before it is
// searched.
std::string records(const std::string& zone, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += "resource \"kestovar_record\" \"r" + std::to_string(i) + "\" {\n  zone  = \"" + zone +
           "\"\n  name  = \"r" + std::to_string(i) + "\"\n  type  = \"A\"\n  rdata = [\"192.0.2." +
           std::to_string(i + 1) + "\"]\n}\n";
  }
  return out;
}

// The host's output with its wrapped lines joined, so that a message reads as one line.
std::string unwrapped(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A newline becomes a space and a run of spaces shrinks to one, so "zone", a line break and an
    // indented "big.example." read as "zone big.example.".
    const char ch = c == '\n' ? ' ' : c;
    if (ch == ' ' && !out.empty() && out.back() == ' ') continue;
    out += ch;
  }
  return out;
}

class ZoneGuardTest : public KestovarTest {
 protected:
  // Record sets of `zone` that no resource manages.
  void Seed(const std::string& zone, int count) {
    json rrsets = json::array();
    for (int i = 0; i < count; ++i) {
      // The names other0, other1 and so on never meet the r0, r1 of records(), so the two counts
      // add up.
      rrsets.push_back({{"zone", zone},
                        {"ownerName", "other" + std::to_string(i) + "." + zone},
                        {"rrtype", "TXT"},
                        {"ttl", 300},
                        {"rdata", {"seeded"}},
                        {"profile", nullptr}});
    }
    emulator_.Admin("POST", "/__admin/store/rrsets", rrsets);
  }
};

TEST_F(ZoneGuardTest, APlanThatDeletesMuchOfAZoneFailsUnlessRaisedOrAcknowledged) {
  Seed("big.example.", 30);
  workspace_.WriteMain(Main(records("big.example.", 20)));
  Apply();
  // With the resources gone, the plan deletes 20 of 50 sets (30 seeded, 20 applied), which is 40
  // percent.
  workspace_.WriteMain(Main(""));

  auto stopped = Terraform({"plan", "-no-color", "-input=false"});
  EXPECT_EQ(stopped.exit_code, 1);
  const std::string text = unwrapped(stopped.out + stopped.err);
  EXPECT_NE(text.find("of the 50 record sets of zone big.example."), std::string::npos) << text;
  EXPECT_NE(text.find("max_zone_delete_percent"), std::string::npos) << text;
  EXPECT_NE(text.find("KESTOVAR_ALLOW_ZONE_DELETES=big.example."), std::string::npos) << text;

  // A limit of exactly 40 lets the 40 percent through, so only a share above the limit is stopped.
  auto raised = Terraform({"plan", "-no-color", "-input=false"},
                          {{"KESTOVAR_MAX_ZONE_DELETE_PERCENT", "40"}});
  EXPECT_EQ(raised.exit_code, 0) << raised.out << raised.err;
  EXPECT_NE(raised.out.find("20 to destroy"), std::string::npos) << raised.out;

  auto acknowledged = Terraform({"plan", "-destroy", "-no-color", "-input=false"},
                                {{"KESTOVAR_ALLOW_ZONE_DELETES", "big.example."}});
  EXPECT_EQ(acknowledged.exit_code, 0) << acknowledged.out << acknowledged.err;
  // Only plans ran after the apply, so all 50 sets are still stored.
  EXPECT_EQ(StoredRRSets().size(), 50u);
}

TEST_F(ZoneGuardTest, DestroyingASmallZoneIsNeverStopped) {
  workspace_.WriteMain(Main(records("small.example.", 5)));
  Apply();
  // Destroying all five sets is 100 percent against a limit of 0, so it is the zone's small size
  // that lets this pass.
  auto destroy = Terraform({"destroy", "-auto-approve", "-no-color", "-input=false"},
                           {{"KESTOVAR_MAX_ZONE_DELETE_PERCENT", "0"}});
  ASSERT_EQ(destroy.exit_code, 0) << destroy.out << destroy.err;
  EXPECT_TRUE(StoredRRSets().empty());
}

TEST_F(ZoneGuardTest, ACnameBesideAnAddressAtOneNameFailsNamingBoth) {
  workspace_.WriteMain(Main(R"(
resource "kestovar_record" "alias" {
  zone  = "example.com."
  name  = "www"
  type  = "CNAME"
  rdata = ["web.example.net."]
}

resource "kestovar_record" "address" {
  zone  = "example.com."
  name  = "www.example.com."
  type  = "A"
  rdata = ["192.0.2.1"]
}
)"));
  auto plan = Terraform({"plan", "-no-color", "-input=false"});
  EXPECT_EQ(plan.exit_code, 1);
  const std::string text = unwrapped(plan.out + plan.err);
  EXPECT_NE(text.find("A CNAME beside other data at www.example.com."), std::string::npos) << text;
  // The message repeats each name as configured, while the conflict is found on the full name both
  // stand for.
  EXPECT_NE(text.find(R"(name "www", type "CNAME")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(name "www.example.com.", type "A")"), std::string::npos) << text;
  EXPECT_TRUE(StoredRRSets().empty());
}

}  // namespace
}  // namespace e2e
