#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/terraform.h"

namespace {

const std::string kSource = "example.com/test/plugintest";

const char* kConfig = R"(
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

class PluginTerraform : public testing::Test {
 protected:
  PluginTerraform()
      : ws(std::map<std::string, std::string>{
            {kSource, testsupport::DirName(KESTOVAR_PLUGINTEST_PROVIDER_PATH)}}) {
    ws.EnableTraceLog();
    ws.WriteMain(kConfig);
  }
  testsupport::TerraformWorkspace ws;
};

TEST_F(PluginTerraform, HostReadsTheSchemaAndValidates) {
  auto schema = ws.Run({"providers", "schema", "-json"});
  ASSERT_TRUE(schema.ok()) << schema.err;
  auto json = nlohmann::json::parse(schema.out);
  const auto& thing = json["provider_schemas"]["example.com/test/plugintest"]["resource_schemas"]
                          ["plugintest_thing"];
  EXPECT_EQ(thing["block"]["attributes"]["tags"]["type"],
            nlohmann::json::parse(R"(["list","string"])"));
  EXPECT_EQ(thing["block"]["attributes"]["size"]["type"], "number");
  EXPECT_EQ(thing["block"]["block_types"]["rule"]["nesting_mode"], "list");

  auto validate = ws.Run({"validate", "-no-color"});
  EXPECT_TRUE(validate.ok()) << validate.out << validate.err;
  EXPECT_NE(validate.out.find("The configuration is valid"), std::string::npos) << validate.out;

  auto log = ws.TraceLog();
  EXPECT_NE(log.find("plugin exited"), std::string::npos);
  EXPECT_EQ(log.find("plugin failed to exit gracefully"), std::string::npos);
}

TEST_F(PluginTerraform, ApplyThenPlanIsEmptyThenDestroy) {
  auto apply = ws.Run({"apply", "-auto-approve", "-no-color"});
  ASSERT_TRUE(apply.ok()) << apply.out << apply.err;
  EXPECT_NE(apply.out.find("1 added"), std::string::npos) << apply.out;

  auto plan = ws.Run({"plan", "-detailed-exitcode", "-no-color"});
  EXPECT_EQ(plan.exit_code, 0) << plan.out << plan.err;

  auto show = ws.Run({"show", "-json"});
  ASSERT_TRUE(show.ok()) << show.err;
  auto values = nlohmann::json::parse(show.out)["values"]["root_module"]["resources"][0]["values"];
  EXPECT_EQ(values["id"], "thing-1");
  EXPECT_EQ(values["size"].dump(), "0.1");

  auto destroy = ws.Run({"destroy", "-auto-approve", "-no-color"});
  EXPECT_TRUE(destroy.ok()) << destroy.out << destroy.err;
  EXPECT_EQ(ws.TraceLog().find("plugin failed to exit gracefully"), std::string::npos);
}

}  // namespace
