/*
 * Applies ping and HTTP probe configurations with Terraform and checks the outcome in the
 * emulator's store, its request log, and Terraform's state and plan. Builder functions turn a
 * Knobs value into HCL, which is appended to kPool because the probes name the pool declared
 * there; the fixture writes the result to the workspace and runs it. The lifecycle test runs one
 * body for four parameter sets. The other tests cover agent order, defaults, repeated blocks and
 * refused configurations.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "fixture/kestovar_fixture.h"

namespace {

using nlohmann::json;

// The two hosts are the values pool_record takes in the lifecycle test. The probes' reference to
// this pool's name makes Terraform create the pool first and destroy it last.
const std::string kPool = R"(
resource "kestovar_tcpool" "web" {
  zone        = "zone1."
  name        = "pool1"
  description = "web pool"
  rdata {
    host = "192.0.2.1"
  }
  rdata {
    host = "192.0.2.2"
  }
}
)";

// What a probe configuration varies between steps.
struct Knobs {
  std::string pool_record = "192.0.2.1";
  int threshold = 2;
  int warning = 10;
};

// Doubled braces are fmt escapes for literal ones, so the three single pairs take pool_record,
// threshold and warning in that order. The warning lands in lossPercent, where changedWarning
// looks for it.
std::string pingProbe(const Knobs& k) {
  return fmt::format(R"(
resource "kestovar_probe_ping" "p" {{
  zone        = "zone1."
  name        = kestovar_tcpool.web.name
  pool_record = "{}"
  agents      = ["PALO_ALTO", "DALLAS", "NEW_YORK"]
  threshold   = {}
  ping_probe {{
    packets = 4
    limit {{
      name     = "lossPercent"
      warning  = {}
      critical = 20
      fail     = 30
    }}
    limit {{
      name     = "total"
      warning  = 100
      critical = 200
      fail     = 300
    }}
  }}
}}
)",
                     k.pool_record, k.threshold, k.warning);
}

// DALLAS is listed twice, and the agents test expects it stored once. The varied warning sits in
// the first transaction, so reordering the transactions means changing changedWarning too.
std::string httpProbe(const Knobs& k) {
  return fmt::format(R"(
resource "kestovar_probe_http" "p" {{
  zone        = "zone1."
  name        = kestovar_tcpool.web.name
  pool_record = "{}"
  agents      = ["PALO_ALTO", "DALLAS", "NEW_YORK", "DALLAS"]
  threshold   = {}
  interval    = "ONE_MINUTE"
  http_probe {{
    transaction {{
      method = "GET"
      url    = "https://www.example.com/"
      limit {{
        name     = "run"
        warning  = {}
        critical = 20
        fail     = 30
      }}
    }}
    transaction {{
      method           = "POST"
      url              = "https://www.example.com/login"
      transmitted_data = "user=demo"
      follow_redirects = true
      limit {{
        name     = "connect"
        warning  = 1
        critical = 2
        fail     = 3
      }}
    }}
    total_limits {{
      warning  = 5
      critical = 6
      fail     = 7
    }}
  }}
}}
)",
                     k.pool_record, k.threshold, k.warning);
}

// One parameter set of the lifecycle test. The address has to match the type and label that hcl
// writes, since the state is looked up by it; name becomes the test suffix and must be unique.
struct ProbeKind {
  std::string name;
  std::string address;
  std::string (*hcl)(const Knobs&);
  bool async;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ProbeKind.
void PrintTo(const ProbeKind& kind, std::ostream* os) { *os << kind.name; }

// The warning of the limit whose value the update changes, as the service holds it.
int64_t changedWarning(const json& probe) {
  if (probe["type"] == "PING") return probe["details"]["limits"]["lossPercent"]["warning"];
  return probe["details"]["transactions"][0]["limits"]["run"]["warning"];
}

class ProbeE2E : public e2e::KestovarTest {
 protected:
  // Returns the result unchecked, since some tests expect a refusal. The main file is rewritten
  // whole, so an applied resource missing from the argument gets destroyed.
  testsupport::ProcessResult apply(const std::string& resources) {
    workspace_.WriteMain(Main(resources));
    return Terraform({"apply", "-auto-approve", "-no-color"});
  }
  // Exit code 0 means nothing to change and 2 means pending changes, so callers compare the
  // number; 1 is an error and is reported here with the output.
  int plan() {
    auto r = Plan();
    EXPECT_NE(r.exit_code, 1) << r.out << r.err;
    return r.exit_code;
  }
  json probes() { return emulator_.Admin("GET", "/__admin/store")["probes"]; }
  // ASSERT macros need a void function, hence EXPECT. With an empty store the failure is recorded
  // and the caller gets an empty object.
  json onlyProbe() {
    json all = probes();
    EXPECT_EQ(all.size(), 1u) << all.dump();
    return all.empty() ? json::object() : all[0]["probe"];
  }
  // The requests to probes since the last call, as "METHOD path".
  std::vector<std::string> probeRequests() {
    std::vector<std::string> out;
    for (const auto& r : emulator_.Admin("GET", "/__admin/requests")) {
      const std::string path = r["path"];
      if (path.find("/probes") != std::string::npos)
        out.push_back(r["method"].get<std::string>() + " " + path);
    }
    // Clearing comes after the read and removes the pool's requests too, so the next call reports
    // nothing twice.
    emulator_.Admin("DELETE", "/__admin/requests");
    return out;
  }
};

class ProbeLifecycle : public ProbeE2E, public ::testing::WithParamInterface<ProbeKind> {};

// The steps build on each other: create, update in place, replace through a new pool_record,
// recreate a vanished probe, recreate pool and probe, destroy. After each apply the plan must
// return 0, which shows that what is read back matches the configuration.
TEST_P(ProbeLifecycle, CreateUpdateReplaceDriftDestroy) {
  ASSERT_TRUE(emulator_.ok());
  const ProbeKind& kind = GetParam();
  if (kind.async) emulator_.Admin("PUT", "/__admin/async", {{"enabled", true}, {"polls", 0}});
  Knobs knobs;

  auto created = apply(kPool + kind.hcl(knobs));
  ASSERT_TRUE(created.ok()) << created.out << created.err;
  json probe = onlyProbe();
  const std::string id = probe["id"];
  EXPECT_EQ(StateAttributes(kind.address)["id"], id);
  EXPECT_EQ(probe["poolRecord"], "192.0.2.1");
  EXPECT_EQ(probe["threshold"], 2);
  EXPECT_EQ(changedWarning(probe), 10);
  const std::string base = "/v1/zones/zone1./rrsets/A/pool1/probes";
  auto requests = probeRequests();
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests[0], "GET " + base) << "what is there before the create";
  EXPECT_EQ(requests[1], "POST " + base);
  EXPECT_EQ(requests[2], "GET " + base + "/" + id);
  EXPECT_EQ(plan(), 0);

  knobs.threshold = 3;
  knobs.warning = 11;
  auto updated = apply(kPool + kind.hcl(knobs));
  ASSERT_TRUE(updated.ok()) << updated.out << updated.err;
  EXPECT_NE(updated.out.find("0 added, 1 changed, 0 destroyed"), std::string::npos) << updated.out;
  probe = onlyProbe();
  EXPECT_EQ(probe["id"], id);
  EXPECT_EQ(probe["threshold"], 3);
  EXPECT_EQ(changedWarning(probe), 11);
  requests = probeRequests();
  ASSERT_FALSE(requests.empty());
  // The log now also holds reads made since the create was checked, such as those of the plan
  // above, so the PUT is searched for instead of expected at a fixed index.
  EXPECT_NE(std::find(requests.begin(), requests.end(), "PUT " + base + "/" + id), requests.end());
  EXPECT_EQ(plan(), 0);

  knobs.pool_record = "192.0.2.2";
  auto replaced = apply(kPool + kind.hcl(knobs));
  ASSERT_TRUE(replaced.ok()) << replaced.out << replaced.err;
  EXPECT_NE(replaced.out.find("1 added, 0 changed, 1 destroyed"), std::string::npos)
      << replaced.out;
  probe = onlyProbe();
  EXPECT_NE(probe["id"], id);
  EXPECT_EQ(probe["poolRecord"], "192.0.2.2");
  EXPECT_EQ(plan(), 0);

  // Deletes the probe behind Terraform's back; the plan then has to notice on refresh and return
  // 2.
  emulator_.Admin("DELETE", "/__admin/store/probes/zone1./pool1/" + probe["id"].get<std::string>());
  EXPECT_EQ(plan(), 2);
  auto recreated = Terraform({"apply", "-auto-approve", "-no-color"});
  ASSERT_TRUE(recreated.ok()) << recreated.out << recreated.err;
  EXPECT_NE(recreated.out.find("1 added, 0 changed, 0 destroyed"), std::string::npos)
      << recreated.out;
  probe = onlyProbe();
  EXPECT_EQ(plan(), 0);

  // Removing the pool in the store takes its probe along, so the next apply adds 2 resources.
  emulator_.Admin("DELETE", "/__admin/store/rrsets/zone1./A/pool1.zone1.");
  EXPECT_TRUE(probes().empty());
  EXPECT_EQ(plan(), 2);
  auto both = Terraform({"apply", "-auto-approve", "-no-color"});
  ASSERT_TRUE(both.ok()) << both.out << both.err;
  EXPECT_NE(both.out.find("2 added, 0 changed, 0 destroyed"), std::string::npos) << both.out;
  EXPECT_EQ(onlyProbe()["poolRecord"], "192.0.2.2");
  EXPECT_EQ(plan(), 0);

  auto destroyed = Terraform({"destroy", "-auto-approve", "-no-color"});
  ASSERT_TRUE(destroyed.ok()) << destroyed.out << destroyed.err;
  EXPECT_TRUE(StoredRRSets().empty());
  EXPECT_TRUE(probes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ProbeLifecycle,
    ::testing::Values(ProbeKind{"Ping", "kestovar_probe_ping.p", pingProbe, false},
                      ProbeKind{"Http", "kestovar_probe_http.p", httpProbe, false},
                      ProbeKind{"PingAsync", "kestovar_probe_ping.p", pingProbe, true},
                      ProbeKind{"HttpAsync", "kestovar_probe_http.p", httpProbe, true}),
    [](const auto& info) { return info.param.name; });

// The ping agents come back as written. The four HTTP names come back as three, with the repeated
// DALLAS dropped, in an order that is neither the configured nor the alphabetical one.
TEST_F(ProbeE2E, AgentsKeepTheConfiguredOrderForPingAndGoInCodeOrderForHttp) {
  ASSERT_TRUE(emulator_.ok());
  auto created = apply(kPool + pingProbe({}) + httpProbe({}));
  ASSERT_TRUE(created.ok()) << created.out << created.err;
  json ping, http;
  for (const auto& p : probes()) (p["probe"]["type"] == "PING" ? ping : http) = p["probe"];
  EXPECT_EQ(ping["agents"], json({"PALO_ALTO", "DALLAS", "NEW_YORK"}));
  EXPECT_EQ(http["agents"], json({"NEW_YORK", "PALO_ALTO", "DALLAS"}));
  // The configuration sets no packetSize, and no interval for the ping probe either; both still
  // appear in the store with the values expected here.
  EXPECT_EQ(ping["details"], json::parse(R"({"packets":4,"packetSize":56,"limits":{
                "lossPercent":{"warning":10,"critical":20,"fail":30},
                "total":{"warning":100,"critical":200,"fail":300}}})"));
  EXPECT_EQ(http["details"], json::parse(R"({"transactions":[
      {"method":"GET","url":"https://www.example.com/",
       "limits":{"run":{"warning":10,"critical":20,"fail":30}}},
      {"method":"POST","url":"https://www.example.com/login","transmittedData":"user=demo",
       "followRedirects":true,"limits":{"connect":{"warning":1,"critical":2,"fail":3}}}],
      "totalLimits":{"warning":5,"critical":6,"fail":7}})"));
  EXPECT_EQ(http["interval"], "ONE_MINUTE");
  EXPECT_EQ(ping["interval"], "FIVE_MINUTES");
  EXPECT_EQ(StateAttributes("kestovar_probe_ping.p")["agents"],
            json({"PALO_ALTO", "DALLAS", "NEW_YORK"}));
  EXPECT_EQ(plan(), 0);
}

TEST_F(ProbeE2E, ProbesWithoutDetailsTakeTheServiceDefaultsWithoutADiff) {
  ASSERT_TRUE(emulator_.ok());
  const std::string probes_hcl = R"(
resource "kestovar_probe_ping" "bare" {
  zone      = "zone1."
  name      = kestovar_tcpool.web.name
  agents    = ["DALLAS"]
  threshold = 1
}

resource "kestovar_probe_http" "bare" {
  zone      = "zone1."
  name      = kestovar_tcpool.web.name
  agents    = ["DALLAS"]
  threshold = 1
}
)";
  auto created = apply(kPool + probes_hcl);
  ASSERT_TRUE(created.ok()) << created.out << created.err;
  std::vector<std::string> posted;
  for (const auto& r : emulator_.Admin("GET", "/__admin/requests")) {
    if (r["method"] == "POST" && r["path"].get<std::string>().ends_with("/probes")) {
      posted.push_back(r["body"]);
    }
  }
  ASSERT_EQ(posted.size(), 2u);
  // A missing key reads as null here as well, so leaving details out and sending null both pass.
  for (const auto& body : posted) EXPECT_TRUE(json::parse(body)["details"].is_null()) << body;
  for (const auto& p : probes()) {
    EXPECT_TRUE(p["probe"]["details"].is_object()) << p;
    EXPECT_FALSE(p["probe"].contains("poolRecord")) << p;
  }
  EXPECT_EQ(plan(), 0);
}

TEST_F(ProbeE2E, OnlyTheFirstTotalLimitsBlockIsSent) {
  ASSERT_TRUE(emulator_.ok());
  std::string hcl = httpProbe({});
  const std::string first = "    total_limits {";
  // Goes in ahead of the existing block, so 1/1/1 is first and 5/6/7 second. The store must hold
  // the first, while the state keeps both.
  hcl.insert(hcl.find(first), R"(    total_limits {
      warning  = 1
      critical = 1
      fail     = 1
    }
)");
  auto created = apply(kPool + hcl);
  ASSERT_TRUE(created.ok()) << created.out << created.err;
  EXPECT_EQ(onlyProbe()["details"]["totalLimits"],
            json({{"warning", 1}, {"critical", 1}, {"fail", 1}}));
  EXPECT_EQ(StateAttributes("kestovar_probe_http.p")["http_probe"][0]["total_limits"].size(), 2u);
  EXPECT_EQ(plan(), 0);
}

TEST_F(ProbeE2E, TwoDetailsBlocksFailEveryOperationWithTheCount) {
  ASSERT_TRUE(emulator_.ok());
  struct Case {
    std::string hcl;
    std::string block;
    std::string message;
  };
  const Case cases[] = {
      {pingProbe({}), "  ping_probe {\n    packets = 4\n  }\n",
       "Could not load kestovar_probe_ping configuration: ping_probe: only 0 or 1 blocks alowed, "
       "got: 2"},
      {httpProbe({}), "  http_probe {\n  }\n",
       "Could not load kestovar_probe_http configuration: http_probe: only 0 or 1 blocks alowed, "
       "got: 2"}};
  for (const auto& c : cases) {
    std::string doubled = c.hcl;
    // The last closing brace is the resource's own, so the extra block lands inside the resource,
    // next to the first one.
    doubled.insert(doubled.rfind('}'), c.block);

    auto refused = apply(kPool + doubled);
    EXPECT_FALSE(refused.ok()) << refused.out;
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
    EXPECT_TRUE(probes().empty());

    auto created = apply(kPool + c.hcl);
    ASSERT_TRUE(created.ok()) << created.out << created.err;
    auto update = apply(kPool + doubled);
    EXPECT_FALSE(update.ok()) << update.out;
    EXPECT_NE(update.err.find(c.message), std::string::npos) << update.err;
    // The refusal comes when the configuration is validated, which a destroy does too.
    auto blocked = Terraform({"destroy", "-auto-approve", "-no-color"});
    EXPECT_NE(blocked.err.find(c.message), std::string::npos) << blocked.err;
    // Puts the valid configuration back, without which the destroy would be refused again. The
    // next case relies on the empty store this leaves.
    workspace_.WriteMain(Main(kPool + c.hcl));
    auto destroyed = Terraform({"destroy", "-auto-approve", "-no-color"});
    ASSERT_TRUE(destroyed.ok()) << destroyed.out << destroyed.err;
    EXPECT_TRUE(probes().empty());
  }
}

}  // namespace
