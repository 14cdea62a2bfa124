// Lost answers, slow tasks and imports under the real host: what another owner holds stays as it
// is, a change that was applied is confirmed instead of tainted, an event or a probe whose create
// was cut off is settled by the next apply without a second one or another writer's, and what
// the configuration does not manage is sent back as the service holds it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fixture/kestovar_fixture.h"
#include "support/plugin_host.h"

namespace e2e {
namespace {

using nlohmann::json;

const char* kRecordSets = "/v1/zones/example.com./rrsets/";

std::string recordResource(const std::string& label, const std::string& address,
                           const std::string& more = "") {
  return "resource \"kestovar_record\" \"" + label +
         "\" {\n  zone = \"example.com.\"\n  name = \"" + label +
         "\"\n  type = \"A\"\n  ttl = \"300\"\n  rdata = [\"" + address + "\"]\n" + more + "}\n";
}

// On the record set `app`, created by this configuration unless `foreign`.
std::string pingProbe(const std::string& label, const std::string& threshold = "2",
                      bool foreign = false) {
  const std::string name = "app";
  return "resource \"kestovar_probe_ping\" \"" + label +
         "\" {\n  zone = \"example.com.\"\n  name = \"" + name +
         "\"\n  agents = [\"NEW_YORK\", \"DALLAS\"]\n  threshold = " + threshold +
         (foreign ? "" : "\n  depends_on = [kestovar_record.app]") + "\n}\n";
}

// A record set of another owner, put into the service behind this workspace's back.
json foreignRecordSet(const std::string& name, json profile = nullptr) {
  return {{"zone", "example.com."},
          {"ownerName", name + ".example.com."},
          {"rrtype", "A"},
          {"ttl", 60},
          {"rdata", {"198.51.100.7"}},
          {"profile", profile}};
}

json pingProbeAtService(const std::string& id, json details) {
  return {{"id", id},
          {"type", "PING"},
          {"interval", "FIVE_MINUTES"},
          {"agents", {"NEW_YORK", "DALLAS"}},
          {"threshold", 2},
          {"details", details}};
}

class OwnershipTest : public KestovarTest {
 protected:
  testsupport::ProcessResult ApplyOnce() {
    return Terraform({"apply", "-auto-approve", "-input=false", "-no-color"});
  }
  json Store() const { return emulator_.Admin("GET", "/__admin/store"); }
  void Fault(json fault) const { emulator_.Admin("POST", "/__admin/faults", fault); }
  void PutRecordSet(const json& rrset) const {
    emulator_.Admin("POST", "/__admin/store/rrsets", rrset);
  }
  void PutProbe(const std::string& name, const json& probe) const {
    emulator_.Admin("POST", "/__admin/store/probes",
                    {{"zone", "example.com."}, {"ownerName", name}, {"probe", probe}});
  }
  std::string StateList() { return Terraform({"state", "list"}).out; }
  // The provider's private data of a resource instance, as the host stored it.
  std::string PrivateOf(const std::string& type, const std::string& name) {
    std::ifstream in(std::filesystem::path(workspace_.dir()) / "terraform.tfstate");
    const json state = json::parse(in, nullptr, false);
    if (!state.is_object()) return "";
    for (const auto& resource : state.value("resources", json::array())) {
      if (resource.value("type", "") != type || resource.value("name", "") != name) continue;
      for (const auto& instance : resource.value("instances", json::array())) {
        return testsupport::DecodeBase64(instance.value("private", "")).value_or("");
      }
    }
    return "";
  }
};

TEST_F(OwnershipTest, ALostCreateNeverTakesWhatAnotherOwnerHolds) {
  ASSERT_TRUE(emulator_.ok());
  PutRecordSet(foreignRecordSet("www"));
  PutRecordSet(foreignRecordSet("app"));
  PutProbe("app", pingProbeAtService("theirs", {{"packets", 3}, {"packetSize", 56}}));
  const json before = Store();

  // Both creates are cut off before the service sees them.
  Fault({{"method", "POST"}, {"path", kRecordSets}, {"drop", true}, {"count", 2}});
  workspace_.WriteMain(Main(recordResource("www", "192.0.2.77") + pingProbe("mine", "2", true)));
  auto faulty = ApplyOnce();
  EXPECT_NE(faulty.exit_code, 0);
  EXPECT_NE(faulty.err.find("already existed before this create, so it is not taken"),
            std::string::npos)
      << faulty.err;
  EXPECT_NE(faulty.err.find("no new probe like it was found"), std::string::npos) << faulty.err;
  EXPECT_EQ(StateList().find("kestovar_record.www"), std::string::npos);
  // The host keeps the probes seen before the create with the unconfirmed probe.
  EXPECT_EQ(StateAttributes("kestovar_probe_ping.mine")["id"], "unconfirmed/create");
  EXPECT_NE(PrivateOf("kestovar_probe_ping", "mine").find(R"("probes_before":["theirs"])"),
            std::string::npos);

  // Without faults the service refuses the record set; the unconfirmed probe is replaced by a
  // new one, and the other owner's probe is neither taken nor deleted.
  auto clean = ApplyOnce();
  EXPECT_NE(clean.err.find("2111"), std::string::npos) << clean.err;
  const json after = Store();
  EXPECT_EQ(after["rrsets"], before["rrsets"]);
  ASSERT_EQ(after["probes"].size(), 2u) << after["probes"];
  EXPECT_EQ(after["probes"][0], before["probes"][0]);
  EXPECT_NE(StateAttributes("kestovar_probe_ping.mine")["id"], "theirs");
}

// Answers that are lost after the service carried the change out: a 5xx or a redirect in place
// of the answer, a task still running at the operation's time limit. Each is settled by finding
// the object as sent, so the apply succeeds with a warning and nothing is created twice.
TEST_F(OwnershipTest, ChangesAppliedBehindALostAnswerAreConfirmed) {
  ASSERT_TRUE(emulator_.ok());
  std::string resources = recordResource("app", "192.0.2.1");
  int label = 0;
  for (int status : {500, 502, 504, 302}) {
    const std::string name = "r" + std::to_string(status);
    resources += recordResource(name, "192.0.2." + std::to_string(++label));
    Fault({{"method", "POST"},
           {"path", kRecordSets + std::string("A/") + name},
           {"status", status},
           {"body", "gateway trouble"},
           {"carry_out", true}});
  }
  Fault({{"method", "POST"},
         {"path", kRecordSets + std::string("A/app/probes")},
         {"status", 502},
         {"carry_out", true}});
  resources += pingProbe("checked");
  workspace_.WriteMain(Main(resources));

  auto applied = ApplyOnce();
  ASSERT_EQ(applied.exit_code, 0) << applied.out << applied.err;
  // The host folds warnings alike into one: the four record sets', then the probe's.
  for (const char* warning :
       {"Warning: kestovar_record: the service's answer to the create was lost",
        "(and 3 more similar warnings elsewhere)",
        "Warning: kestovar_probe_ping: the service's answer to the create was lost"}) {
    EXPECT_NE(applied.out.find(warning), std::string::npos) << warning << "\n" << applied.out;
  }
  EXPECT_EQ(Plan().exit_code, 0);
  EXPECT_EQ(Store()["rrsets"].size(), 5u);
  EXPECT_EQ(Store()["probes"].size(), 1u) << "the probe is created once";

  // A task that outlasts the first five polls is waited out to the operation's limit; only one
  // whose limit comes first ends unknown, and is then found as sent.
  emulator_.Admin("PUT", "/__admin/async", {{"enabled", true}, {"polls", 6}});
  workspace_.WriteMain(
      Main(resources + recordResource("later", "192.0.2.10") +
           recordResource("hurried", "192.0.2.11", "  timeouts {\n    create = \"1s\"\n  }\n")));
  auto waited = ApplyOnce();
  ASSERT_EQ(waited.exit_code, 0) << waited.out << waited.err;
  EXPECT_EQ(waited.out.find("answer to the create was lost"), std::string::npos)
      << "a task still running is no lost answer: " << waited.out;
  EXPECT_EQ(waited.out.find("task for the create was still unfinished"),
            waited.out.rfind("task for the create was still unfinished"))
      << "one warning, for the hurried record: " << waited.out;
  EXPECT_NE(
      waited.out.find("kestovar_record: the service's task for the create was still unfinished"),
      std::string::npos)
      << waited.out;
  emulator_.Admin("PUT", "/__admin/async", {{"enabled", false}});
  EXPECT_EQ(Plan().exit_code, 0);
}

TEST_F(OwnershipTest, DetailsTheConfigurationLeavesOutStayTheServices) {
  ASSERT_TRUE(emulator_.ok());
  emulator_.Admin("PUT", "/__admin/config", {{"probe_location", "url"}});
  workspace_.WriteMain(Main(recordResource("app", "192.0.2.1") + pingProbe("p")));
  Apply();
  const std::string id = StateAttributes("kestovar_probe_ping.p")["id"];
  const json details = {{"packets", 10}, {"packetSize", 100}, {"limits", json::object()}};
  PutProbe("app", pingProbeAtService(id, details));
  EXPECT_EQ(Plan().exit_code, 0);

  workspace_.WriteMain(Main(recordResource("app", "192.0.2.1") + pingProbe("p", "3")));
  Apply();
  const json probe = Store()["probes"][0]["probe"];
  EXPECT_EQ(probe["threshold"], 3);
  EXPECT_EQ(probe["details"], details);

  // Details the service answers as null, or not at all, are fine without a block.
  json null_details = pingProbeAtService(id, nullptr);
  null_details["threshold"] = 3;
  PutProbe("app", null_details);
  EXPECT_EQ(Plan().exit_code, 0);
  null_details.erase("details");
  PutProbe("app", null_details);
  EXPECT_EQ(Plan().exit_code, 0);
}

TEST_F(OwnershipTest, ImportsAndRefreshesOfAnotherKindAreRefused) {
  ASSERT_TRUE(emulator_.ok());
  const json tc_profile = {{"@context", "http://schemas.kestovar.com/TCPool.jsonschema"},
                           {"rdataInfo", json::array({json::object()})}};
  PutRecordSet(foreignRecordSet("pool", tc_profile));
  PutRecordSet(foreignRecordSet("app"));
  PutProbe("app", {{"id", "web"},
                   {"type", "HTTP"},
                   {"interval", "FIVE_MINUTES"},
                   {"agents", {"DALLAS"}},
                   {"threshold", 2},
                   {"details", {{"transactions", json::array()}}}});
  workspace_.WriteMain(Main(recordResource("pool", "198.51.100.7") + pingProbe("web", "2", true) +
                            "resource \"kestovar_rdpool\" \"pool\" {\n  zone = \"example.com.\"\n"
                            "  name = \"pool\"\n  rdata = [\"198.51.100.7\"]\n}\n"));
  const struct {
    std::string address;
    std::string id;
    std::string error;
  } cases[] = {
      {"kestovar_record.pool", "example.com./pool/A",
       "is a traffic-controller pool, not a plain record set without a pool profile as "
       "kestovar_record manages; manage it as kestovar_tcpool"},
      {"kestovar_rdpool.pool", "example.com./pool",
       "is a traffic-controller pool, not a resource-distribution pool as kestovar_rdpool "
       "manages; manage it as kestovar_tcpool"},
      {"kestovar_probe_ping.web", "example.com./app/web",
       "is a probe of type \"HTTP\", not \"PING\" as kestovar_probe_ping manages; manage it as "
       "kestovar_probe_http"},
  };
  for (const auto& c : cases) {
    auto r = Terraform({"import", "-no-color", "-input=false", c.address, c.id});
    EXPECT_NE(r.exit_code, 0) << c.address;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  EXPECT_EQ(StateList(), "");

  // A record set that gains a profile at the service stops the plan before any update.
  PutRecordSet(foreignRecordSet("www"));
  workspace_.WriteMain(Main(recordResource("www", "198.51.100.7")));
  auto imported = Terraform({"import", "-no-color", "kestovar_record.www", "example.com./www/A"});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  PutRecordSet(foreignRecordSet("www", tc_profile));
  auto plan = Plan();
  EXPECT_EQ(plan.exit_code, 1);
  EXPECT_NE(plan.err.find("manage it as kestovar_tcpool"), std::string::npos) << plan.err;
}

// A create whose answer the faulty apply never got, of an event or a probe. Its task is asked by
// the next apply, which then holds exactly one object of its own; an identical one another
// writer made meanwhile is neither taken nor deleted. What cannot be told apart stops the next
// apply before it deletes or creates anything.
struct UnknownCreate {
  std::string name;
  int polls;                 // the create's task reads PENDING this often; < 0: no tasks
  json fault;                // for the faulty apply, on the create's path unless it names one
  std::string create_limit;  // the object's `timeouts { create }`; "": the default
  std::map<std::string, std::string> env;
  bool interrupt;  // Ctrl-C while the provider waits for the task
  std::string error;
  bool foreign;  // another writer adds an object identical to ours before the next apply
  bool untaint;  // the user keeps the object (`terraform untaint`) instead of replacing it
  // The next apply fails with this, sending nothing, while the task still runs (`held` applies)
  // or for good (`held` < 0).
  std::string refused = "";
  int held = 0;
  bool foreign_first = false;  // the identical foreign object is there before the create
};

void PrintTo(const UnknownCreate& row, std::ostream* os) { *os << row.name; }

constexpr const char* kMaintenanceEvents = "/v1/zones/example.com./rrsets/A/static/events";
constexpr const char* kAppProbes = "/v1/zones/example.com./rrsets/A/app/probes";

struct UnknownCreateFaults {
  json poll_stalled = {{"method", "GET"}, {"path", "/v1/tasks/"}, {"delay_ms", 3000}};
  json create_stalled = {{"method", "POST"}, {"delay_ms", 3000}};
  std::map<std::string, std::string> one_second = {{"KESTOVAR_REQUEST_TIMEOUT", "1"}};
  std::string stopped = "the client was stopped";
  std::string unfinished = "still \"PENDING\" after 2 polls";
  std::string timed_out = "Operation timed out";
  std::string which = "so which one it made is not known";
};

// The cases of a create whose task the service names, the same for every type that has one.
std::vector<UnknownCreate> taskCreates(const UnknownCreateFaults& f) {
  return {
      {"CtrlCInTheTaskWait", 1, nullptr, "", {}, true, f.stopped, true, false},
      {"CtrlCInTheTaskWaitThenUntainted", 1, nullptr, "", {}, true, f.stopped, true, true},
      {"TaskUnfinishedAtTheCreateLimit", 2, nullptr, "5s", {}, false, f.unfinished, true, false},
      {"TaskStillRunningAtTheNextApply",
       3,
       nullptr,
       "1s",
       {},
       false,
       f.unfinished,
       true,
       false,
       "has not finished",
       1},
  };
}

std::vector<UnknownCreate> unknownEventCreates() {
  const UnknownCreateFaults f;
  auto cases = taskCreates(f);
  cases.insert(cases.end(), {
                                {"TaskPollPastTheRequestTimeout", 0, f.poll_stalled, "",
                                 f.one_second, false, "reading task", true, false},
                                {"CreatePastTheRequestTimeout", -1, f.create_stalled, "",
                                 f.one_second, false, f.timed_out, false, false},
                                // Without a task, two new events like it cannot be told apart.
                                {"CreatePastTheRequestTimeoutBesideAnother", -1, f.create_stalled,
                                 "", f.one_second, false, f.timed_out, true, false, f.which, -1},
                            });
  return cases;
}

std::vector<UnknownCreate> unknownProbeCreates() {
  const UnknownCreateFaults f;
  auto cases = taskCreates(f);
  cases.insert(cases.end(),
               {
                   // Seen before the create, the other writer's probe is never taken for ours.
                   {"CreatePastTheRequestTimeoutBesideAnEarlierOne", -1, f.create_stalled, "",
                    f.one_second, false, f.timed_out, false, false, "", 0, true},
                   {"CreatePastTheRequestTimeoutBesideAnother", -1, f.create_stalled, "",
                    f.one_second, false, f.timed_out, true, false, f.which, -1},
               });
  return cases;
}

std::string withCreateLimit(const std::string& create_limit) {
  if (create_limit.empty()) return "";
  return "  timeouts {\n    create = \"" + create_limit + "\"\n  }\n";
}

std::string maintenanceEvent(const std::string& create_limit) {
  return R"(
resource "kestovar_rdpool" "static" {
  zone  = "example.com."
  name  = "static"
  rdata = ["192.0.2.30"]
}

resource "kestovar_event" "maintenance" {
  zone        = kestovar_rdpool.static.zone
  name        = kestovar_rdpool.static.name
  pool_record = "192.0.2.30"
  event_type  = "MAINTENANCE"
  start       = "2026-12-24T08:00:00Z"
)" + withCreateLimit(create_limit) +
         "}\n";
}

std::string appProbe(const std::string& create_limit) {
  const std::string probe = pingProbe("mine");
  return recordResource("app", "192.0.2.1") + probe.substr(0, probe.size() - 2) +
         withCreateLimit(create_limit) + "}\n";
}

class UnknownCreateTest : public OwnershipTest,
                          public ::testing::WithParamInterface<UnknownCreate> {
 protected:
  explicit UnknownCreateTest(bool probe) : probe_(probe) {}
  bool probe() const { return probe_; }
  std::string Address() const {
    return probe() ? "kestovar_probe_ping.mine" : "kestovar_event.maintenance";
  }
  // What the service holds of the kind under test.
  json Objects() const {
    json out = json::array();
    const json store = Store();
    if (probe()) {
      for (const auto& p : store["probes"]) out.push_back(p["probe"]);
      return out;
    }
    for (const auto& item : store["pool_items"]) {
      if (item["collection"] == "events") out.push_back(item["item"]);
    }
    return out;
  }
  void PutForeign(const json& object) const {
    if (probe()) return PutProbe("app", object);
    emulator_.Admin("POST", "/__admin/store/pool_items",
                    {{"zone", "example.com."},
                     {"ownerName", "static"},
                     {"rrtype", "A"},
                     {"collection", "events"},
                     {"item", object}});
  }

  testsupport::ProcessResult InterruptedInTaskWait() {
    auto host = StartTerraform({"apply", "-auto-approve", "-input=false", "-no-color"});
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < end &&
         workspace_.TraceLog().find("Status Code: PENDING") == std::string::npos;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    host->Kill(SIGINT);
    return host->Wait(std::chrono::seconds(60));
  }

  void CheckTheNextApplyHoldsExactlyOneOfItsOwn();

 private:
  const bool probe_;
};

class UnknownEventCreateTest : public UnknownCreateTest {
 protected:
  UnknownEventCreateTest() : UnknownCreateTest(false) {}
};

class UnknownProbeCreateTest : public UnknownCreateTest {
 protected:
  UnknownProbeCreateTest() : UnknownCreateTest(true) {}
};

void UnknownCreateTest::CheckTheNextApplyHoldsExactlyOneOfItsOwn() {
  const UnknownCreate& row = GetParam();
  ASSERT_TRUE(emulator_.ok());
  const std::string address = Address();
  workspace_.WriteMain(
      Main(probe() ? appProbe(row.create_limit) : maintenanceEvent(row.create_limit)));
  auto parent =
      Terraform({"apply", "-auto-approve", "-input=false", "-no-color",
                 probe() ? "-target=kestovar_record.app" : "-target=kestovar_rdpool.static"});
  ASSERT_EQ(parent.exit_code, 0) << parent.out << parent.err;
  json expected = json::array();
  if (row.foreign_first) {
    PutForeign(pingProbeAtService("theirs", nullptr));
    expected = Objects();
  }
  if (row.polls >= 0) {
    emulator_.Admin("PUT", "/__admin/async", {{"enabled", true}, {"polls", row.polls}});
  }
  if (!row.fault.is_null()) {
    json fault = row.fault;
    if (!fault.contains("path")) fault["path"] = probe() ? kAppProbes : kMaintenanceEvents;
    Fault(fault);
  }

  const auto started = std::chrono::steady_clock::now();
  auto faulty = row.interrupt
                    ? InterruptedInTaskWait()
                    : Terraform({"apply", "-auto-approve", "-input=false", "-no-color"}, row.env);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(faulty.timed_out);
  EXPECT_NE(faulty.exit_code, 0) << faulty.out;
  EXPECT_NE(faulty.err.find(row.error), std::string::npos) << faulty.err;
  EXPECT_EQ(faulty.err.find("was lost"), std::string::npos) << faulty.err;
  // Kept in the state and tainted: the error says how to keep it instead of replacing it.
  EXPECT_NE(faulty.err.find("run `terraform untaint` on this resource"), std::string::npos)
      << faulty.err;
  EXPECT_EQ(StateAttributes(address)["id"],
            probe() ? "unconfirmed/create" : "example.com./static/A/unconfirmed/create");
  if (!row.create_limit.empty()) {
    // The task's polls follow the create's limit, not five pauses of five seconds.
    EXPECT_LT(took, std::chrono::seconds(15));
    std::printf("[ figure ] create limit %s: faulty apply %lld ms\n", row.create_limit.c_str(),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  }
  emulator_.Admin("PUT", "/__admin/async", {{"enabled", false}});
  emulator_.Admin("DELETE", "/__admin/faults");

  // The create has reached the service by now (a stalled one within its stall).
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       Objects().size() <= expected.size() && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  json made_now = Objects();
  ASSERT_EQ(made_now.size(), expected.size() + 1) << faulty.err;
  json theirs;
  for (const auto& o : made_now) {
    if (o["id"] != "theirs") theirs = o;
  }
  const std::string made = theirs["id"];
  theirs["id"] = "theirs";
  if (row.foreign) {
    PutForeign(theirs);
    expected.push_back(theirs);
  }
  if (row.untaint) {
    auto untaint = Terraform({"untaint", address});
    ASSERT_EQ(untaint.exit_code, 0) << untaint.err;
  }
  RecordSetChanges();

  for (int i = 0; i < (row.held < 0 ? 1 : row.held); ++i) {
    auto refused = Terraform({"apply", "-auto-approve", "-input=false", "-no-color"});
    EXPECT_NE(refused.exit_code, 0) << refused.out;
    EXPECT_NE(refused.err.find(row.refused), std::string::npos) << refused.err;
    EXPECT_TRUE(RecordSetChanges().empty());
    EXPECT_EQ(Objects().size(), expected.size() + 1);
  }
  if (row.held < 0) return;

  auto next = Terraform({"apply", "-auto-approve", "-input=false", "-no-color"});
  ASSERT_EQ(next.exit_code, 0) << next.out << next.err;
  const std::string id = StateAttributes(address)["id"];
  const std::string ours = id.substr(id.rfind('/') + 1);
  EXPECT_NE(ours, "theirs");
  if (row.untaint) {
    // Kept as it is: found through its task, nothing deleted or created again.
    EXPECT_EQ(ours, made);
    EXPECT_TRUE(RecordSetChanges().empty());
  }
  json objects = Objects();
  ASSERT_EQ(objects.size(), expected.size() + 1) << objects;
  for (const auto& o : objects) {
    if (o["id"] == "theirs") {
      EXPECT_EQ(o, expected.back());
    } else {
      EXPECT_EQ(o["id"], ours) << objects;
    }
  }
  EXPECT_EQ(Plan().exit_code, 0);

  auto destroy =
      Terraform({"destroy", "-auto-approve", "-input=false", "-no-color", "-target=" + address});
  EXPECT_EQ(destroy.exit_code, 0) << destroy.out << destroy.err;
  EXPECT_EQ(Objects(), expected);
}

TEST_P(UnknownEventCreateTest, TheNextApplyHoldsExactlyOneEventOfItsOwn) {
  CheckTheNextApplyHoldsExactlyOneOfItsOwn();
}

TEST_P(UnknownProbeCreateTest, TheNextApplyHoldsExactlyOneProbeOfItsOwn) {
  CheckTheNextApplyHoldsExactlyOneOfItsOwn();
}

INSTANTIATE_TEST_SUITE_P(CutOff, UnknownEventCreateTest, ::testing::ValuesIn(unknownEventCreates()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(CutOff, UnknownProbeCreateTest, ::testing::ValuesIn(unknownProbeCreates()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
