/*
 * Takes both pool resources through Terraform against the emulated service and compares what the
 * service stores with what the configuration asked for. apply() rewrites the configuration and
 * applies it, only() fetches the single stored record set, and plan() tells whether anything is
 * left to change. Within a test the store and the state carry over, so the steps of a lifecycle
 * depend on their order: create, change, rename, deletion behind Terraform's back, destroy.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fixture/kestovar_fixture.h"

namespace {

using nlohmann::json;

// The "@context" of a stored profile is what tells the kinds of pool apart.
const std::string kTCContext = "http://schemas.kestovar.com/TCPool.jsonschema";
const std::string kRDContext = "http://schemas.kestovar.com/RDPool.jsonschema";

std::string webTcpool(const std::string& name, int weight2) {
  return R"(
resource "kestovar_tcpool" "web" {
  zone                         = "zone1."
  name                         = ")" +
         name + R"("
  description                  = "web pool"
  backup_record_rdata          = "192.0.2.99"
  backup_record_failover_delay = 30
  rdata {
    host   = "192.0.2.1"
    weight = 11
  }
  rdata {
    host   = "192.0.2.2"
    weight = )" +
         std::to_string(weight2) + R"(
  }
  rdata {
    host     = "192.0.2.3"
    weight   = 13
    priority = 2
  }
}
)";
}

std::string rdpool(const std::string& name, const std::string& order, const std::string& extra,
                   const std::string& description = "spread") {
  return R"(
resource "kestovar_rdpool" "spread" {
  zone        = "zone1."
  name        = ")" +
         name + R"("
  order       = ")" +
         order + R"("
  description = ")" +
         description + R"("
  rdata       = ["192.0.2.1", "192.0.2.2", "192.0.2.3")" +
         extra + R"(]
}
)";
}

class PoolE2E : public e2e::KestovarTest {
 protected:
  testsupport::ProcessResult apply(const std::string& resources) {
    workspace_.WriteMain(Main(resources));
    return Terraform({"apply", "-auto-approve", "-no-color"});
  }
  // Returns 0 for no changes and 2 for pending ones. An error, 1, is recorded as a failure here
  // with its output, so callers need only compare the number.
  int plan() {
    auto r = Plan();
    EXPECT_NE(r.exit_code, 1) << r.out << r.err;
    return r.exit_code;
  }
  // A count other than one fails the test without stopping it; an empty store gives an empty
  // object, since there is no first element to return.
  json only() {
    json all = StoredRRSets();
    EXPECT_EQ(all.size(), 1u) << all.dump();
    return all.empty() ? json::object() : all[0];
  }
};

// The weights come in the order of rdataInfo, which runs parallel to the record set's rdata.
std::vector<int64_t> weights(const json& rrset) {
  std::vector<int64_t> out;
  for (const auto& info : rrset["profile"]["rdataInfo"]) out.push_back(info["weight"]);
  return out;
}

// The configurations list the hosts as .1, .2, .3, but the service receives them in this order,
// for pools of both kinds.
const json kOrderedTcpoolHosts = {"192.0.2.2", "192.0.2.1", "192.0.2.3"};

TEST_F(PoolE2E, TcpoolLifecycle) {
  ASSERT_TRUE(emulator_.ok());
  auto created = apply(webTcpool("pool1", 12));
  ASSERT_TRUE(created.ok()) << created.out << created.err;
  json stored = only();
  EXPECT_EQ(stored["ownerName"], "pool1.zone1.");
  EXPECT_EQ(stored["rrtype"], "A");
  EXPECT_EQ(stored["ttl"], 3600);
  EXPECT_EQ(stored["rdata"], kOrderedTcpoolHosts);
  EXPECT_EQ(weights(stored), (std::vector<int64_t>{12, 11, 13}));
  EXPECT_EQ(stored["profile"]["rdataInfo"][2]["priority"], 2);
  // This host sets only its weight; the other four members are defaults. The whole object is
  // compared, so an additional member fails too.
  EXPECT_EQ(stored["profile"]["rdataInfo"][0],
            json::parse(R"({"priority":1,"runProbes":true,"state":"NORMAL","threshold":1,
                            "weight":12})"));
  EXPECT_EQ(stored["profile"]["backupRecord"],
            json::parse(R"({"rdata":"192.0.2.99","failoverDelay":30})"));
  EXPECT_EQ(stored["profile"]["@context"], kTCContext);
  EXPECT_EQ(RecordSetChanges(), std::vector<std::string>{"POST"});
  auto state = StateAttributes("kestovar_tcpool.web");
  EXPECT_EQ(state["id"], "pool1.zone1.");
  EXPECT_EQ(state["hostname"], "pool1.zone1.");
  EXPECT_EQ(state["rdata"].size(), 3u);
  EXPECT_EQ(plan(), 0);

  auto updated = apply(webTcpool("pool1", 40));
  ASSERT_TRUE(updated.ok()) << updated.out << updated.err;
  EXPECT_NE(updated.out.find("0 added, 1 changed, 0 destroyed"), std::string::npos) << updated.out;
  stored = only();
  EXPECT_EQ(stored["rdata"], kOrderedTcpoolHosts);
  EXPECT_EQ(weights(stored), (std::vector<int64_t>{40, 11, 13}));
  // A single PUT shows that the weight was changed in place; the POST of the create is no longer
  // in the list.
  EXPECT_EQ(RecordSetChanges(), std::vector<std::string>{"PUT"});
  EXPECT_EQ(plan(), 0);

  // The name identifies the record set, so a new one replaces the pool instead of updating it.
  auto renamed = apply(webTcpool("pool2", 40));
  ASSERT_TRUE(renamed.ok()) << renamed.out << renamed.err;
  EXPECT_NE(renamed.out.find("1 added, 0 changed, 1 destroyed"), std::string::npos) << renamed.out;
  EXPECT_EQ(only()["ownerName"], "pool2.zone1.");

  // Removed without Terraform knowing: the refresh has to notice the loss and plan a create, hence
  // exit code 2, instead of failing.
  emulator_.Admin("DELETE", "/__admin/store/rrsets/zone1./A/pool2.zone1.");
  EXPECT_EQ(plan(), 2);
  // The configuration is unchanged, so the apply runs without rewriting it.
  auto recreated = Terraform({"apply", "-auto-approve", "-no-color"});
  ASSERT_TRUE(recreated.ok()) << recreated.out << recreated.err;
  EXPECT_EQ(only()["rdata"], kOrderedTcpoolHosts);
  EXPECT_EQ(plan(), 0);

  auto destroyed = Terraform({"destroy", "-auto-approve", "-no-color"});
  ASSERT_TRUE(destroyed.ok()) << destroyed.out << destroyed.err;
  EXPECT_TRUE(StoredRRSets().empty());
}

TEST_F(PoolE2E, RdpoolLifecycle) {
  ASSERT_TRUE(emulator_.ok());
  auto created = apply(rdpool("spread1", "FIXED", ""));
  ASSERT_TRUE(created.ok()) << created.out << created.err;
  json stored = only();
  EXPECT_EQ(stored["ownerName"], "spread1.zone1.");
  EXPECT_EQ(stored["rdata"], kOrderedTcpoolHosts);
  // Comparing the whole profile also shows that it carries no rdataInfo, unlike that of a
  // kestovar_tcpool.
  EXPECT_EQ(stored["profile"],
            json({{"@context", kRDContext}, {"order", "FIXED"}, {"description", "spread"}}));
  EXPECT_EQ(plan(), 0);

  // The order and the number of addresses change together, and both must go through as one update
  // in place.
  auto reordered = apply(rdpool("spread1", "RANDOM", ", \"192.0.2.4\""));
  ASSERT_TRUE(reordered.ok()) << reordered.out << reordered.err;
  EXPECT_NE(reordered.out.find("0 added, 1 changed, 0 destroyed"), std::string::npos)
      << reordered.out;
  stored = only();
  EXPECT_EQ(stored["ownerName"], "spread1.zone1.");
  EXPECT_EQ(stored["profile"]["order"], "RANDOM");
  EXPECT_EQ(stored["rdata"].size(), 4u);
  EXPECT_EQ(plan(), 0);

  auto renamed = apply(rdpool("spread2", "RANDOM", ", \"192.0.2.4\""));
  ASSERT_TRUE(renamed.ok()) << renamed.out << renamed.err;
  EXPECT_NE(renamed.out.find("1 added, 0 changed, 1 destroyed"), std::string::npos) << renamed.out;
  EXPECT_EQ(only()["ownerName"], "spread2.zone1.");

  emulator_.Admin("DELETE", "/__admin/store/rrsets/zone1./A/spread2.zone1.");
  EXPECT_EQ(plan(), 2);
  auto recreated = Terraform({"apply", "-auto-approve", "-no-color"});
  ASSERT_TRUE(recreated.ok()) << recreated.out << recreated.err;
  EXPECT_EQ(only()["ownerName"], "spread2.zone1.");

  auto destroyed = Terraform({"destroy", "-auto-approve", "-no-color"});
  ASSERT_TRUE(destroyed.ok()) << destroyed.out << destroyed.err;
  EXPECT_TRUE(StoredRRSets().empty());
}

TEST_F(PoolE2E, RdpoolValidatorsRejectAtPlanTime) {
  ASSERT_TRUE(emulator_.ok());
  struct Case {
    std::string hcl;
    std::string error;
  };
  // The order is matched by case, so the lower-case spelling is refused; 256 characters are one
  // more than the description may have.
  std::vector<Case> cases = {
      {rdpool("spread1", "round_robin", ""),
       "expected order to be one of [ROUND_ROBIN FIXED RANDOM], got round_robin"},
      {rdpool("spread1", "FIXED", "", std::string(256, 'd')),
       "expected length of description to be in the range (0 - 255), got"},
  };
  for (const auto& c : cases) {
    workspace_.WriteMain(Main(c.hcl));
    auto r = Terraform({"plan", "-no-color"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  // An empty request list shows that both values were refused before the service was contacted.
  EXPECT_TRUE(emulator_.Admin("GET", "/__admin/requests").empty());
}

TEST_F(PoolE2E, ProfileOfAnotherPoolKindFailsTheRead) {
  ASSERT_TRUE(emulator_.ok());
  auto created = apply(webTcpool("pool1", 12));
  ASSERT_TRUE(created.ok()) << created.out << created.err;
  // The record set goes back with its owner name and type unchanged and only the profile
  // exchanged, so the state still points to it and the refresh meets the other kind.
  json stored = only();
  stored["profile"] = {{"@context", kRDContext}, {"order", "FIXED"}, {"description", ""}};
  emulator_.Admin("POST", "/__admin/store/rrsets", stored);

  auto r = Terraform({"plan", "-no-color"});
  // The mismatch has to stop the plan with an error; treating the pool as gone or changed would
  // propose to create or overwrite it.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("the record set zones/zone1./rrsets/A/pool1 is a resource-distribution "
                       "pool, not a traffic-controller pool as kestovar_tcpool manages; manage it "
                       "as kestovar_rdpool"),
            std::string::npos)
      << r.err;
}

}  // namespace
