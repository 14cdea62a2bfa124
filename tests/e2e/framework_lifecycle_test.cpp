/*
 * Drives the conformance provider through real terraform commands and checks the outcome against
 * the command's output and exit code, the provider's JSON store and the state that terraform
 * shows. Each test writes a configuration, runs commands on it and reads the store back. The first
 * follows one resource through its whole life, and its steps build on each other, so their order
 * matters. The second makes a create fail halfway. With -detailed-exitcode, exit code 0 stands for
 * an empty plan and 2 for a plan with changes.
 */
#include <gtest/gtest.h>

#include "fixture/framework_workspace.h"

namespace frameworke2e {
namespace {

std::string pool(const std::string& zone, const std::string& ttl, const std::string& weight) {
  return R"(
resource "conformance_pool" "a" {
  zone        = ")" +
         zone + R"("
  name        = "pool1"
  description = "first"
  ttl         = )" +
         ttl + R"(
  tags        = ["b", "a"]
  rdata { host = "192.0.2.1" }
  rdata {
    host   = "192.0.2.2"
    weight = )" +
         weight + R"(
  }
  rdata { host = "192.0.2.3" }
  probe {
    agents = ["x", "y"]
    codes  = ["EU", "NA"]
  }
}
)";
}

// Keeps the stored order, so a comparison with a list checks the order of the blocks too.
std::vector<std::string> hosts(const nlohmann::json& object) {
  std::vector<std::string> out;
  for (const auto& r : object["rdata"]) out.push_back(r["host"]);
  return out;
}

using FrameworkLifecycle = FrameworkWorkspace;

TEST_F(FrameworkLifecycle, ApplyReplanUpdateReplaceDriftAndDestroy) {
  WriteConfig(pool("zone1.", "3600", "5"));
  auto apply = Run({"apply", "-auto-approve"});
  ASSERT_TRUE(apply.ok()) << apply.out << apply.err;
  EXPECT_NE(apply.out.find("1 added"), std::string::npos) << apply.out;
  auto stored = Store()["pool1.zone1."];
  // The configuration lists .1, .2, .3, but the store must hold .2 first, so index 0 below is the
  // block with the weight.
  EXPECT_EQ(hosts(stored), (std::vector<std::string>{"192.0.2.2", "192.0.2.1", "192.0.2.3"}));
  EXPECT_EQ(stored["rdata"][0]["weight"], 5);
  // The configuration sets no state, order or interval, so these three values can only be
  // defaults.
  EXPECT_EQ(stored["rdata"][1]["state"], "NORMAL");
  EXPECT_EQ(stored["order"], "ROUND_ROBIN");
  EXPECT_EQ(stored["probe"][0]["interval"], 60);
  // An attribute left unset has to be absent from the store, yet present as null in the state.
  EXPECT_FALSE(stored.contains("max_to_lb"));
  auto values = ShownResource()["values"];
  EXPECT_EQ(values["id"], "pool1.zone1.");
  EXPECT_EQ(values["hostname"], "pool1.zone1.");
  EXPECT_EQ(values["provider_label"], "plain");
  EXPECT_TRUE(values["max_to_lb"].is_null());

  // Nothing was edited, so neither the added defaults nor the different rdata order may show up as
  // a change.
  auto replan = Run({"plan", "-detailed-exitcode"});
  EXPECT_EQ(replan.exit_code, 0) << replan.out << replan.err;

  WriteConfig(pool("zone1.", "300", "7"));
  auto update = Run({"plan", "-detailed-exitcode"});
  EXPECT_EQ(update.exit_code, 2) << update.out << update.err;
  EXPECT_NE(update.out.find("updated in-place"), std::string::npos) << update.out;
  EXPECT_NE(update.out.find("0 to add, 1 to change, 0 to destroy"), std::string::npos);
  ASSERT_TRUE(Run({"apply", "-auto-approve"}).ok());
  EXPECT_EQ(Store()["pool1.zone1."]["ttl"], 300);
  EXPECT_EQ(Store()["pool1.zone1."]["rdata"][0]["weight"], 7);
  EXPECT_EQ(Run({"plan", "-detailed-exitcode"}).exit_code, 0);

  // The zone is part of the identifier, so changing it must replace the object; a single remaining
  // entry shows that the old one was deleted.
  WriteConfig(pool("zone2.", "300", "7"));
  auto replace = Run({"plan", "-detailed-exitcode"});
  EXPECT_EQ(replace.exit_code, 2);
  EXPECT_NE(replace.out.find("must be replaced"), std::string::npos) << replace.out;
  EXPECT_NE(replace.out.find("# forces replacement"), std::string::npos) << replace.out;
  EXPECT_NE(replace.out.find("1 to add, 0 to change, 1 to destroy"), std::string::npos);
  ASSERT_TRUE(Run({"apply", "-auto-approve"}).ok());
  EXPECT_EQ(Store().size(), 1u);
  EXPECT_TRUE(Store().contains("pool1.zone2."));

  // Empties the store without telling terraform, whose refresh must then notice the loss and plan
  // a create.
  WriteStore(nlohmann::json::object());
  auto drift = Run({"plan", "-detailed-exitcode"});
  EXPECT_EQ(drift.exit_code, 2) << drift.out << drift.err;
  EXPECT_NE(drift.out.find("conformance_pool.a will be created"), std::string::npos) << drift.out;
  EXPECT_NE(drift.out.find("1 to add, 0 to change, 0 to destroy"), std::string::npos);
  ASSERT_TRUE(Run({"apply", "-auto-approve"}).ok());

  auto destroy = Run({"destroy", "-auto-approve"});
  ASSERT_TRUE(destroy.ok()) << destroy.out << destroy.err;
  EXPECT_EQ(Store(), nlohmann::json::object());
  EXPECT_FALSE(workspace_.TraceLog().empty());
}

TEST_F(FrameworkLifecycle, CreateFailingAfterTheIdentifierLeavesATaintedResource) {
  WriteConfig(R"(
resource "conformance_pool" "a" {
  zone              = "zone1."
  name              = "pool1"
  fail_after_create = true
  rdata { host = "192.0.2.1" }
}
)");
  auto apply = Run({"apply", "-auto-approve"});
  EXPECT_EQ(apply.exit_code, 1);
  EXPECT_NE(apply.err.find("create failed after the identifier was set"), std::string::npos)
      << apply.err;
  auto shown = ShownResource();
  // The identifier was saved before the failure, so the stored object stays tracked as tainted,
  // which lets the destroy below remove it.
  EXPECT_EQ(shown["tainted"], true) << shown.dump();
  EXPECT_EQ(shown["values"]["id"], "pool1.zone1.");
  EXPECT_TRUE(Store().contains("pool1.zone1."));
  auto plan = Run({"plan"});
  EXPECT_NE(plan.out.find("is tainted, so must be replaced"), std::string::npos) << plan.out;

  ASSERT_TRUE(Run({"destroy", "-auto-approve"}).ok());
  EXPECT_EQ(Store(), nlohmann::json::object());
  EXPECT_FALSE(workspace_.TraceLog().empty());
}

}  // namespace
}  // namespace frameworke2e
