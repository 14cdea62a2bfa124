// Record sets shared between configurations: values of two workspaces in one apex TXT set
// against one emulator, changes behind their backs, applies of both at once, faults around a
// value's change; and the takeover of an existing record set with allow_overwrite.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture/kestovar_fixture.h"

namespace e2e {
namespace {

using nlohmann::json;

// Runs Terraform in two workspaces, the fixture's and a second one, against one emulator, so that
// two separate states change the same stored TXT set. A test seeds the set through the emulator's
// admin API, writes configurations, runs plan, apply or destroy, and compares the texts the
// emulator then holds with a sorted list. Seeding again in the middle of a test plays a change
// made outside Terraform. The takeover test works in the first workspace alone.
constexpr const char* kApex = "example.com.";
// No resource manages this text in the tests that seed it, so finding it at the end shows that
// changes by value left foreign data alone.
constexpr const char* kSpf = "v=spf1 -all";

// Each value is the resource's label and, behind the prefix, its text: "one-" with "a" gives
// resource a with the text one-a. Nothing is escaped, so values must be valid Terraform names, and
// a repeated value would declare one resource twice.
std::string valuesConfig(const std::string& prefix, const std::vector<std::string>& values) {
  std::string hcl;
  for (const auto& value : values) {
    hcl += "resource \"kestovar_record_value\" \"" + value +
           "\" {\n  zone  = \"example.com.\"\n"
           "  name  = \"@\"\n  type  = \"TXT\"\n  value = \"" +
           prefix + value + "\"\n}\n";
  }
  return hcl;
}

class SharedRecordSetTest : public KestovarTest {
 protected:
  SharedRecordSetTest()
      : other_({{"kestovar/kestovar", testsupport::DirName(KESTOVAR_PROVIDER_PATH)}}) {}

  std::map<std::string, std::string> env() const {
    return {{"KESTOVAR_USERNAME", kUser},
            {"KESTOVAR_PASSWORD", password_},
            {"KESTOVAR_BASEURL", emulator_.BaseURL()}};
  }
  testsupport::ProcessResult InOther(std::vector<std::string> args) {
    args.insert(args.end(), {"-input=false", "-no-color"});
    return other_.Run(args, env());
  }

  // The texts of the apex TXT set, sorted; empty when there is none.
  std::vector<std::string> ApexTexts() {
    std::vector<std::string> texts;
    for (const auto& rrset : StoredRRSets()) {
      if (rrset["ownerName"] == kApex && rrset["rrtype"] == "TXT") {
        for (const auto& text : rrset["rdata"]) texts.push_back(text.get<std::string>());
      }
    }
    // Duplicates stay in the list, so a text stored twice makes a comparison fail.
    std::sort(texts.begin(), texts.end());
    return texts;
  }
  // Replaces the whole TXT set rather than adding to it: seeding without two-b is how a test
  // removes that value.
  void SeedApex(const std::vector<std::string>& texts, int ttl = 300) {
    emulator_.Admin("POST", "/__admin/store/rrsets",
                    json{{"zone", kApex},
                         {"ownerName", kApex},
                         {"rrtype", "TXT"},
                         {"ttl", ttl},
                         {"rdata", texts},
                         {"profile", nullptr}});
  }

  testsupport::TerraformWorkspace other_;
};

std::vector<std::string> sorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST_F(SharedRecordSetTest, TwoWorkspacesEachKeepTheirOwnValue) {
  SeedApex({kSpf});
  workspace_.WriteMain(Main(valuesConfig("one-", {"a"})));
  other_.WriteMain(Main(valuesConfig("two-", {"b"})));
  Apply();
  auto applied = InOther({"apply", "-auto-approve"});
  ASSERT_EQ(applied.exit_code, 0) << applied.out << applied.err;
  EXPECT_EQ(ApexTexts(), sorted({kSpf, "one-a", "two-b"}));
  EXPECT_EQ(Plan().exit_code, 0);
  EXPECT_EQ(InOther({"plan", "-detailed-exitcode"}).exit_code, 0);

  // A value removed behind the workspace's back is planned again.
  SeedApex({kSpf, "one-a"});
  // With -detailed-exitcode, 0 means no changes, 1 an error and 2 a plan with changes. The refresh
  // no longer finds two-b in the set, so the value is planned as a creation, not as an update.
  auto drift = InOther({"plan", "-detailed-exitcode"});
  EXPECT_EQ(drift.exit_code, 2) << drift.out << drift.err;
  EXPECT_NE(drift.out.find("1 to add, 0 to change, 0 to destroy"), std::string::npos) << drift.out;
  applied = InOther({"apply", "-auto-approve"});
  ASSERT_EQ(applied.exit_code, 0) << applied.out << applied.err;
  EXPECT_EQ(ApexTexts(), sorted({kSpf, "one-a", "two-b"}));

  auto destroyed = Terraform({"destroy", "-auto-approve", "-input=false", "-no-color"});
  ASSERT_EQ(destroyed.exit_code, 0) << destroyed.out << destroyed.err;
  EXPECT_EQ(ApexTexts(), sorted({kSpf, "two-b"}));
  EXPECT_EQ(InOther({"plan", "-detailed-exitcode"}).exit_code, 0);
}

// Applies of two workspaces started together race on one record set (the service has no
// conditional write): the read-backs and the settle check after each change write back what an
// older write of the other process removed, so each round ends with every value of both.
TEST_F(SharedRecordSetTest, AppliesOfTwoWorkspacesAtOnceLoseNoValue) {
  SeedApex({kSpf});
  workspace_.WriteMain(Main(valuesConfig("one-", {"a", "b", "c"})));
  other_.WriteMain(Main(valuesConfig("two-", {"a", "b", "c"})));
  const std::vector<std::string> all =
      sorted({kSpf, "one-a", "one-b", "one-c", "two-a", "two-b", "two-c"});
  const std::vector<std::string> apply = {"apply", "-auto-approve", "-input=false", "-no-color"};
  const std::vector<std::string> destroy = {"destroy", "-auto-approve", "-input=false",
                                            "-no-color"};
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto first = StartTerraform(apply);
    // Both processes are started before either is waited for; waiting for the first one here would
    // leave no race.
    auto second = other_.Start(apply, env());
    auto a = first->Wait(std::chrono::minutes(2));
    auto b = second->Wait(std::chrono::minutes(2));
    ASSERT_EQ(a.exit_code, 0) << a.out << a.err;
    ASSERT_EQ(b.exit_code, 0) << b.out << b.err;
    ASSERT_EQ(ApexTexts(), all);
    // The destroys run one after the other, so only the applies race, and each round starts again
    // from the SPF text alone.
    ASSERT_EQ(Terraform(destroy).exit_code, 0);
    ASSERT_EQ(other_.Run(destroy, env()).exit_code, 0);
    ASSERT_EQ(ApexTexts(), std::vector<std::string>{kSpf});
  }
}

// The two resources spell the apex differently, "Example.com" with a full name against
// "example.com." with "@", so the check has to compare normalized names. It already fails the
// plan, and as nothing was seeded the store stays empty.
TEST_F(SharedRecordSetTest, OneConfigurationCannotManageARecordSetWholeAndByValue) {
  workspace_.WriteMain(Main(valuesConfig("one-", {"a"}) + R"(
resource "kestovar_record" "apex" {
  zone  = "Example.com"
  name  = "example.com."
  type  = "TXT"
  rdata = ["v=spf1 -all"]
}
)"));
  auto plan = Plan();
  EXPECT_EQ(plan.exit_code, 1) << plan.out << plan.err;
  EXPECT_NE(plan.err.find("is also managed by a kestovar_record"), std::string::npos) << plan.err;
  EXPECT_TRUE(StoredRRSets().empty());
}

// The faults of one change of a value, each once: no value is lost, none is doubled, and no
// other value is removed, whatever the apply answers at first.
TEST_F(SharedRecordSetTest, FaultsAroundAValuesChangeLoseAndDoubleNothing) {
  const std::string path = "/v1/zones/example.com./rrsets/TXT";
  struct Fault {
    std::string name;
    std::vector<json> faults;
  };
  // In the two PUT cases the change is stored before the failure, so the provider gets an error
  // for a write that took effect. In the last case the harmless 1 ms delay is used up by the first
  // GET, which leaves the 500 for the second, the read after the write.
  const std::vector<Fault> cases = {
      {"connection dropped after the change",
       {{{"method", "PUT"}, {"path", path}, {"drop_after", true}}}},
      {"5xx after the change",
       {{{"method", "PUT"}, {"path", path}, {"status", 500}, {"carry_out", true}}}},
      {"read-back failing",
       {{{"method", "GET"}, {"path", path}, {"delay_ms", 1}},
        {{"method", "GET"}, {"path", path}, {"status", 500}, {"body", "down"}}}},
  };
  workspace_.WriteMain(Main(valuesConfig("", {"mine"})));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SeedApex({kSpf, "theirs"});
    for (const char* command : {"apply", "destroy"}) {
      for (const auto& fault : c.faults) emulator_.Admin("POST", "/__admin/faults", fault);
      // Without -refresh=false the destroy's plan would read the set first and use up a GET fault
      // meant for the change itself.
      const std::vector<std::string> args = {command, "-auto-approve", "-refresh=false",
                                             "-input=false", "-no-color"};
      auto faulted = Terraform(args);
      // Removes faults the command did not meet, which would otherwise strike the repeat or the
      // next command.
      emulator_.Admin("DELETE", "/__admin/faults");
      if (faulted.exit_code != 0) {
        // The first command may fail, but repeating it must finish the job. Where the failed write
        // was already stored, the repeat must not add "mine" a second time.
        auto again = Terraform({command, "-auto-approve", "-input=false", "-no-color"});
        ASSERT_EQ(again.exit_code, 0) << faulted.err << again.out << again.err;
      }
      EXPECT_EQ(ApexTexts(), std::string(command) == "apply" ? sorted({kSpf, "mine", "theirs"})
                                                             : sorted({kSpf, "theirs"}));
    }
  }
}

TEST_F(SharedRecordSetTest, AllowOverwriteTakesOverARecordSetOfItsKindOnly) {
  emulator_.Admin("POST", "/__admin/store/rrsets",
                  json{{"zone", kApex},
                       {"ownerName", "www.example.com."},
                       {"rrtype", "A"},
                       {"ttl", 60},
                       {"rdata", {"192.0.2.99"}},
                       {"profile", nullptr}});
  // The closing brace is left out so that the same resource can be completed with or without
  // allow_overwrite.
  const std::string record = R"(
resource "kestovar_record" "www" {
  zone  = "example.com."
  name  = "www"
  type  = "A"
  rdata = ["192.0.2.10"]
)";
  workspace_.WriteMain(Main(record + "}\n"));
  auto refused = Terraform({"apply", "-auto-approve", "-input=false", "-no-color"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("import it (id \"example.com./www/A\")"), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("or set allow_overwrite = true"), std::string::npos);

  // A pool is never taken over by a plain record set's type.
  workspace_.WriteMain(Main(R"(
resource "kestovar_rdpool" "www" {
  zone            = "example.com."
  name            = "www"
  rdata           = ["192.0.2.10"]
  allow_overwrite = true
}
)"));
  // The flag is set here, but an rdpool and the stored plain A set are different kinds, so the
  // apply still fails.
  auto across = Terraform({"apply", "-auto-approve", "-input=false", "-no-color"});
  EXPECT_EQ(across.exit_code, 1);
  EXPECT_NE(across.err.find("replaces a record set of the same kind only"), std::string::npos)
      << across.err;

  workspace_.WriteMain(Main(record + "  allow_overwrite = true\n}\n"));
  auto plan = Plan();
  EXPECT_NE(plan.out.find("1 to add, 0 to change, 0 to destroy"), std::string::npos) << plan.out;
  RecordSetChanges();
  auto taken = Terraform({"apply", "-auto-approve", "-input=false", "-no-color"});
  ASSERT_EQ(taken.exit_code, 0) << taken.out << taken.err;
  // One PUT and nothing else: the set is replaced in a single request, with no DELETE that would
  // leave the name empty in between.
  EXPECT_EQ(RecordSetChanges(), std::vector<std::string>{"PUT"});
  EXPECT_NE(taken.out.find("was taken over"), std::string::npos) << taken.out;
  EXPECT_NE(taken.out.find("It held TTL 60 and the records [192.0.2.99]"), std::string::npos);
  EXPECT_EQ(StoredRRSets()[0]["rdata"], json({"192.0.2.10"}));
  EXPECT_EQ(Plan().exit_code, 0);
}

}  // namespace
}  // namespace e2e
