/*
 * Runs Terraform itself against the test provider, once to read the schema and validate and once
 * through apply, plan and destroy. The fixture writes the same configuration before each test, and
 * the later steps of the second test work on the state its apply left.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fixture/host_test.h"

namespace {

// Must equal the source written out in the configuration below, or the host looks for a different
// provider.
const std::string kSource = "example.com/test/plugintest";

const char* kPluginTestConfig = R"(
terraform {
  required_providers {
    plugintest = { source = "example.com/test/plugintest" }
  }
}

provider "plugintest" {
  label = "e2e"
}

resource "plugintest_thing" "a" {
  name    = "first"
  size    = 0.1
  enabled = true
  tags    = ["b", "a"]
  aliases = ["x", "y"]
  rule { value = "r1" }
  rule { value = "r2" }
}
)";

class PluginTerraform : public e2e::HostTest {
 protected:
  PluginTerraform()
      : HostTest({{kSource, testsupport::DirName(KESTOVAR_PLUGINTEST_PROVIDER_PATH)}}) {
    workspace_.WriteMain(kPluginTestConfig);
  }
};

TEST_F(PluginTerraform, HostReadsTheSchemaAndValidates) {
  auto schema = workspace_.Run({"providers", "schema", "-json"});
  ASSERT_TRUE(schema.ok()) << schema.err;
  auto json = nlohmann::json::parse(schema.out);
  const auto& thing = json["provider_schemas"]["example.com/test/plugintest"]["resource_schemas"]
                          ["plugintest_thing"];
  EXPECT_EQ(thing["block"]["attributes"]["tags"]["type"],
            nlohmann::json::parse(R"(["list","string"])"));
  EXPECT_EQ(thing["block"]["attributes"]["size"]["type"], "number");
  EXPECT_EQ(thing["block"]["block_types"]["rule"]["nesting_mode"], "list");

  auto validate = workspace_.Run({"validate", "-no-color"});
  EXPECT_TRUE(validate.ok()) << validate.out << validate.err;
  EXPECT_NE(validate.out.find("The configuration is valid"), std::string::npos) << validate.out;

  // The host logs this once the provider's process has ended, so validation did not leave it
  // running.
  EXPECT_NE(workspace_.TraceLog().find("plugin exited"), std::string::npos);
}

TEST_F(PluginTerraform, ApplyThenPlanIsEmptyThenDestroy) {
  auto apply = workspace_.Run({"apply", "-auto-approve", "-no-color"});
  ASSERT_TRUE(apply.ok()) << apply.out << apply.err;
  EXPECT_NE(apply.out.find("1 added"), std::string::npos) << apply.out;

  // With -detailed-exitcode, 0 means no changes, 1 an error and 2 pending changes.
  auto plan = workspace_.Run({"plan", "-detailed-exitcode", "-no-color"});
  EXPECT_EQ(plan.exit_code, 0) << plan.out << plan.err;

  const nlohmann::json resources = ShownResources();
  ASSERT_EQ(resources.size(), 1u);
  const nlohmann::json& values = resources[0]["values"];
  EXPECT_EQ(values["id"], "thing-1");
  // Compared as text: a value that had passed through a 32-bit float would print as
  // 0.10000000149011612.
  EXPECT_EQ(values["size"].dump(), "0.1");

  auto destroy = workspace_.Run({"destroy", "-auto-approve", "-no-color"});
  EXPECT_TRUE(destroy.ok()) << destroy.out << destroy.err;
}

}  // namespace
