// Every folder of examples/ used as a user would: apply, an empty plan, each import that its
// import.sh documents (after removing the object from the state, by the command and by an
// import block, with the created probe's identifier for PROBE_ID), each followed by an empty
// plan, and destroy. The data sources' examples (examples/data-sources/*) are applied, planned
// again without changes and destroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "fixture/kestovar_fixture.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct DocumentedImport {
  std::string address;
  std::string id;
};

constexpr const char* kDataSources = "data-sources";

fs::path examplesDir() { return fs::path(KESTOVAR_SOURCE_DIR) / "examples"; }

// The example folders below `dir`, without the data sources' and the functions' folders.
std::vector<std::string> exampleNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // examples/functions holds one folder per provider function (functions_test.cpp).
    const auto folder = entry.path().filename();
    if (entry.is_directory() && folder != kDataSources && folder != "functions") {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The "terraform import ADDRESS ID" lines of import.sh.
std::vector<DocumentedImport> documentedImports(const fs::path& dir) {
  std::vector<DocumentedImport> out;
  std::istringstream lines(testsupport::ReadFile(dir / "import.sh"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string tf, import;
    DocumentedImport i;
    if (words >> tf >> import >> i.address >> i.id && tf == "terraform" && import == "import") {
      out.push_back(i);
    }
  }
  return out;
}

class ExampleTest : public KestovarTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void copyExample(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() == ".tf") {
        workspace_.WriteFile(entry.path().filename().string(), testsupport::ReadFile(entry.path()));
      }
    }
  }

  void expectEmptyPlan(const std::string& after) {
    auto plan = Plan();
    EXPECT_EQ(plan.exit_code, 0) << after << "\n" << plan.out << plan.err;
  }

  // What the examples create: record sets, account-level groups and pool items.
  nlohmann::json managedObjects() const {
    const nlohmann::json store = emulator_.Admin("GET", "/__admin/store");
    nlohmann::json all = store["rrsets"];
    for (const char* more : {"dirgroups", "pool_items"}) {
      for (const auto& object : store[more]) all.push_back(object);
    }
    return all;
  }

  void stateRm(const std::string& address) {
    auto rm = Terraform({"state", "rm", address});
    ASSERT_EQ(rm.exit_code, 0) << rm.out << rm.err;
    ASSERT_TRUE(StateAttributes(address).is_null());
  }
};

TEST_P(ExampleTest, AppliesImportsAndDestroys) {
  copyExample(examplesDir() / GetParam());
  Apply();
  expectEmptyPlan("apply");
  ASSERT_FALSE(managedObjects().empty());

  for (auto i : documentedImports(examplesDir() / GetParam())) {
    const auto created = StateAttributes(i.address);
    ASSERT_FALSE(created.is_null()) << i.address;
    // The service picks a probe's and an event's identifier; the documented texts name them
    // PROBE_ID and EVENT_ID. An account-level object's text names the user's account ACCOUNT.
    if (auto at = i.id.find("PROBE_ID"); at != std::string::npos) {
      i.id.replace(at, 8, created["id"].get<std::string>());
    }
    if (i.id.rfind("ACCOUNT/", 0) == 0) i.id.replace(0, 7, created["account"].get<std::string>());
    if (auto at = i.id.find("EVENT_ID"); at != std::string::npos) {
      const std::string id = created["id"].get<std::string>();
      i.id.replace(at, 8, id.substr(id.rfind('/') + 1));
    }

    stateRm(i.address);
    auto import = Terraform({"import", "-input=false", "-no-color", i.address, i.id});
    ASSERT_EQ(import.exit_code, 0) << import.out << import.err;
    EXPECT_EQ(StateAttributes(i.address), created);
    expectEmptyPlan("terraform import " + i.address);

    stateRm(i.address);
    workspace_.WriteFile("import.tf",
                         "import {\n  to = " + i.address + "\n  id = \"" + i.id + "\"\n}\n");
    auto apply = Terraform({"apply", "-auto-approve", "-input=false", "-no-color"});
    ASSERT_EQ(apply.exit_code, 0) << apply.out << apply.err;
    EXPECT_NE(apply.out.find("1 imported, 0 added, 0 changed, 0 destroyed"), std::string::npos)
        << apply.out;
    EXPECT_EQ(StateAttributes(i.address), created);
    fs::remove(fs::path(workspace_.dir()) / "import.tf");
    expectEmptyPlan("import block for " + i.address);
  }

  auto destroy = Terraform({"destroy", "-auto-approve", "-input=false", "-no-color"});
  EXPECT_EQ(destroy.exit_code, 0) << destroy.out << destroy.err;
  EXPECT_TRUE(managedObjects().empty()) << managedObjects();
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleTest, ::testing::ValuesIn(exampleNames(examplesDir())),
                         [](const auto& info) { return info.param; });

class DataSourceExampleTest : public ExampleTest {};

TEST_P(DataSourceExampleTest, AppliesPlansEmptyAndDestroys) {
  copyExample(examplesDir() / kDataSources / GetParam());
  Apply();
  expectEmptyPlan("apply");
  auto destroy = Terraform({"destroy", "-auto-approve", "-input=false", "-no-color"});
  EXPECT_EQ(destroy.exit_code, 0) << destroy.out << destroy.err;
  EXPECT_TRUE(managedObjects().empty()) << managedObjects();
}

INSTANTIATE_TEST_SUITE_P(DataSourceExamples, DataSourceExampleTest,
                         ::testing::ValuesIn(exampleNames(examplesDir() / kDataSources)),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace e2e
