// Import under the real host beyond the documented texts: configuration generated from
// imported objects, malformed import texts and objects the service does not have.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixture/kestovar_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Lets the tests work on the example configurations themselves. A file that cannot be opened gives
// an empty string.
std::string exampleFile(const std::string& example) {
  std::ifstream in(fs::path(KESTOVAR_SOURCE_DIR) / "examples" / example / "main.tf");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The target is written bare because it is a reference, the id as a quoted string: to =
// kestovar_record.www with id = "example.com./www/A".
std::string importBlock(const std::string& to, const std::string& id) {
  return "import {\n  to = " + to + "\n  id = \"" + id + "\"\n}\n";
}

class ImportTest : public KestovarTest {};

TEST_F(ImportTest, GeneratedConfigurationAppliesAndThenPlansNothing) {
  workspace_.WriteMain(Main(exampleFile("record") + exampleFile("tcpool") + exampleFile("rdpool") +
                            exampleFile("dirpool")));
  Apply();
  // Snapshot of the service before the round trip; the last check compares with it to show that
  // importing and applying altered nothing.
  const auto stored = StoredRRSets();
  for (const char* address : {"kestovar_record.www", "kestovar_record.spf", "kestovar_tcpool.app",
                              "kestovar_rdpool.static", "kestovar_dirpool.geo"}) {
    // Forgets the resource without deleting it, so the object is still in the service to be
    // imported.
    auto rm = Terraform({"state", "rm", address});
    ASSERT_EQ(rm.exit_code, 0) << rm.err;
  }

  // The resource blocks are gone on purpose: terraform generates configuration only for import
  // targets that have none. Records and dirpools need the type in their id, while the tcpool and
  // rdpool ids stop at the name.
  workspace_.WriteMain(Main(importBlock("kestovar_record.www", "example.com./www/A") +
                            importBlock("kestovar_record.spf", "example.com./mail/TXT") +
                            importBlock("kestovar_tcpool.app", "example.com./app") +
                            importBlock("kestovar_rdpool.static", "example.com./static") +
                            importBlock("kestovar_dirpool.geo", "example.com./geo/A")));
  auto generate =
      Terraform({"plan", "-input=false", "-no-color", "-generate-config-out=generated.tf"});
  ASSERT_EQ(generate.exit_code, 0) << generate.out << generate.err;
  // The file lands beside main.tf, so the following apply loads both.
  ASSERT_TRUE(fs::exists(fs::path(workspace_.dir()) / "generated.tf"));

  auto apply = Terraform({"apply", "-auto-approve", "-input=false", "-no-color"});
  ASSERT_EQ(apply.exit_code, 0) << apply.out << apply.err;
  // Zero changed is the point here: an attribute generated with a value other than the imported
  // one would count as a change.
  EXPECT_NE(apply.out.find("5 imported, 0 added, 0 changed, 0 destroyed"), std::string::npos)
      << apply.out;
  auto plan = Plan();
  EXPECT_EQ(plan.exit_code, 0) << plan.out << plan.err;
  EXPECT_EQ(StoredRRSets(), stored);
}

TEST_F(ImportTest, MalformedTextsShowTheExpectedForm) {
  struct Case {
    std::string address, text, form;
  };
  // terraform import wants a resource block for its target address, so the examples supply them.
  // They are never applied in this test.
  workspace_.WriteMain(Main(exampleFile("record") + exampleFile("tcpool") + exampleFile("dirpool") +
                            exampleFile("probe_ping") + exampleFile("probe_http")));
  // The cases cover too few parts, too many parts and empty ones: "example.com.//A" has no name
  // between its slashes, and "/app" has no zone before its slash. "example.com./app/A" would suit
  // a record but has one part too many for a tcpool.
  for (const auto& c : std::vector<Case>{
           {"kestovar_record.www", "example.com./www", "ZONE/NAME/TYPE"},
           {"kestovar_record.www", "example.com.//A", "ZONE/NAME/TYPE"},
           {"kestovar_record.www", "www.example.com.", "ZONE/NAME/TYPE"},
           {"kestovar_tcpool.app", "example.com./app/A", "ZONE/NAME"},
           {"kestovar_tcpool.app", "/app", "ZONE/NAME"},
           {"kestovar_dirpool.geo", "example.com./geo", "ZONE/NAME/TYPE"},
           {"kestovar_probe_ping.app", "example.com./app", "ZONE/NAME/PROBE_ID"},
           {"kestovar_probe_http.web", "example.com./web/1/2", "ZONE/NAME/PROBE_ID"},
       }) {
    auto r = Terraform({"import", "-input=false", "-no-color", c.address, c.text});
    EXPECT_EQ(r.exit_code, 1) << c.text;
    EXPECT_NE(r.err.find("expected " + c.form), std::string::npos) << c.text << "\n" << r.err;
  }
  // A rejected text must leave no trace on either side, neither in the service nor in the state.
  EXPECT_TRUE(StoredRRSets().empty());
  auto list = Terraform({"state", "list"});
  EXPECT_TRUE(list.out.empty()) << list.out;
}

TEST_F(ImportTest, AnObjectTheServiceDoesNotHaveLeavesNothingInTheState) {
  workspace_.WriteMain(Main(exampleFile("record") + exampleFile("rdpool") + exampleFile("dirpool") +
                            exampleFile("probe_ping")));
  // The probe's record set exists; the probe does not.
  emulator_.Admin("POST", "/__admin/store/rrsets",
                  {{"zone", "example.com."},
                   {"ownerName", "app.example.com."},
                   {"rrtype", "A"},
                   {"ttl", 300},
                   {"rdata", {"192.0.2.20"}},
                   {"profile", nullptr}});
  // These texts are well formed, so the failure has to come from looking the object up, not from
  // parsing as in the test above. Nothing was applied, so the first three objects do not exist.
  for (const auto& [address, text] : std::vector<std::pair<std::string, std::string>>{
           {"kestovar_record.www", "example.com./www/A"},
           {"kestovar_rdpool.static", "example.com./static"},
           {"kestovar_dirpool.geo", "example.com./geo/A"},
           {"kestovar_probe_ping.app", "example.com./app/no-such-probe"},
       }) {
    auto r = Terraform({"import", "-input=false", "-no-color", address, text});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.err.find("Cannot import non-existent remote object"), std::string::npos) << r.err;
  }
  auto list = Terraform({"state", "list"});
  EXPECT_TRUE(list.out.empty()) << list.out;
}

}  // namespace
}  // namespace e2e
