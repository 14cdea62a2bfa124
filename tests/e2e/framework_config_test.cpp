/*
 * Runs plans and applies of a conformance_pool resource to check how configuration errors and
 * provider settings surface. Each test writes a configuration into the fixture's workspace, runs a
 * command, then matches its error text or compares the store's JSON, where an empty object means
 * no pool is left.
 */
#include <gtest/gtest.h>

#include "fixture/framework_workspace.h"

namespace frameworke2e {
namespace {

using FrameworkConfig = FrameworkWorkspace;

TEST_F(FrameworkConfig, ValidatorErrorsAtPlanNameTheAttribute) {
  WriteConfig(R"(
resource "conformance_pool" "a" {
  zone        = "zone1."
  name        = "pool1"
  order       = "round_robin"
  description = "far too long for twenty bytes"
  rdata {
    host  = "192.0.2.1"
    state = "BROKEN"
  }
}
)");
  // A single plan has to report all three bad values, so validation may not stop at the first; the
  // description, for instance, has 29 characters against a limit of 20.
  auto plan = Run({"plan"});
  EXPECT_EQ(plan.exit_code, 1);
  for (const char* want : {
           "expected order to be one of [ROUND_ROBIN FIXED RANDOM], got round_robin",
           "order       = \"round_robin\"",
           "expected length of description to be in the range (0 - 20), got far too long",
           "expected rdata.3680567351.state to be one of [NORMAL INACTIVE], got BROKEN",
       }) {
    EXPECT_NE(plan.err.find(want), std::string::npos) << want << "\n" << plan.err;
  }
  EXPECT_EQ(Store(), nlohmann::json::object());
}

// The empty provider block leaves the store directory and label to come from the environment
// alone.
const char* kPoolWithoutProvider = R"(
provider "conformance" {}

resource "conformance_pool" "a" {
  zone  = "zone1."
  name  = "pool1"
  rdata { host = "192.0.2.1" }
}
)";

TEST_F(FrameworkConfig, ProviderAttributesFromTheEnvironment) {
  workspace_.WriteMain(std::string(kHeader) + kPoolWithoutProvider);
  std::map<std::string, std::string> env = {{"CONFORMANCE_STORE_DIR", store_.path()},
                                            {"CONFORMANCE_LABEL", "from-env"}};
  auto apply = Run({"apply", "-auto-approve"}, env);
  ASSERT_TRUE(apply.ok()) << apply.out << apply.err;
  // The store key joins name and zone with a dot: "pool1" and "zone1." give "pool1.zone1.".
  EXPECT_TRUE(Store().contains("pool1.zone1."));
  EXPECT_EQ(ShownResource()["values"]["provider_label"], "from-env");
  // Destroy needs the same variables again, since the configuration does not say where the store
  // is.
  EXPECT_TRUE(Run({"destroy", "-auto-approve"}, env).ok());
  EXPECT_EQ(Store(), nlohmann::json::object());
  EXPECT_FALSE(workspace_.TraceLog().empty());
}

TEST_F(FrameworkConfig, MissingRequiredProviderAttribute) {
  workspace_.WriteMain(std::string(kHeader) + kPoolWithoutProvider);
  // An empty variable must count as unset, giving the missing-argument error.
  auto plan = Run({"plan"}, {{"CONFORMANCE_STORE_DIR", ""}});
  EXPECT_EQ(plan.exit_code, 1);
  EXPECT_NE(plan.err.find("Missing required argument"), std::string::npos) << plan.err;
  EXPECT_NE(plan.err.find("The argument \"store_dir\" is required"), std::string::npos) << plan.err;
}

}  // namespace
}  // namespace frameworke2e
