// Every fault point of a change, for every resource type at once: after the faulty apply and a
// clean one, the emulator holds exactly what the state says.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <thread>

#include "fixture/reliability_fixture.h"

namespace e2e {
namespace {

using nlohmann::json;

struct FaultRow {
  std::string name;
  Phase phase;
  std::function<void(const testsupport::Emulator&)> arm;
  std::map<std::string, std::string> env;  // for the faulty apply
  // Interrupt the faulty apply once every create is under way.
  bool stop = false;
  // The probes' tasks never finish: the probes are held unconfirmed until the service finishes
  // them.
  bool held = false;
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

// Enough uses for every request of the faulty apply, resends included.
constexpr int kEvery = 1000;

json fault(const std::string& method, const std::string& path, json more) {
  json f = {{"method", method}, {"path", path}, {"count", kEvery}};
  f.update(more);
  return f;
}

std::function<void(const testsupport::Emulator&)> faults(std::vector<json> list) {
  return [list](const testsupport::Emulator& emulator) {
    for (const auto& f : list) emulator.Admin("POST", "/__admin/faults", f);
  };
}

std::function<void(const testsupport::Emulator&)> async(const std::string& final,
                                                        std::vector<json> more = {}) {
  return [final, more](const testsupport::Emulator& emulator) {
    emulator.Admin("PUT", "/__admin/async", {{"enabled", true}, {"polls", 0}, {"final", final}});
    for (const auto& f : more) emulator.Admin("POST", "/__admin/faults", f);
  };
}

const char* kZones = "/v1/zones/";
// How long a stalled answer keeps the client waiting: far longer than the interrupt takes.
constexpr int kStallMs = 8000;

// One fault for the first matching request of each resource: a resend would meet no fault.
std::function<void(const testsupport::Emulator&)> oncePerResource(const std::string& method,
                                                                  json more) {
  std::vector<json> list;
  for (const auto& kind : AllKinds()) {
    json f = fault(method, ChangePath(kind, Tag(kind)), more);
    f["count"] = 1;
    list.push_back(std::move(f));
  }
  return faults(std::move(list));
}

std::vector<FaultRow> rows() {
  const json not_found = json::array({{{"errorCode", 70002}, {"errorMessage", "Data not found."}}});
  return {
      {"RefusedBeforeSending",
       Phase::kCreate,
       nullptr,
       {{"KESTOVAR_BASEURL", "http://127.0.0.1:1/"}}},
      {"CreateAnswered4xx", Phase::kCreate,
       faults({fault("POST", kZones,
                     {{"status", 400},
                      {"body", R"({"errorCode":2000,"errorMessage":"refused on purpose"})"}})})},
      {"CreateAnswered5xx", Phase::kCreate,
       faults({fault("POST", kZones, {{"status", 503}, {"body", "busy"}})})},
      {"CreateTaskError", Phase::kCreate, async("ERROR")},
      {"CreateTaskNeverFinishing", Phase::kCreate, async("IN_PROCESS"), {}, false, true},
      {"CreateAppliedThenDropped", Phase::kCreate, oncePerResource("POST", {{"drop_after", true}})},
      {"CreateAppliedThenReadBackNotFound", Phase::kCreate,
       oncePerResource("GET", {{"status", 404}, {"body", not_found.dump()}})},
      {"CreateTaskCompleteThenResultFetchFailing", Phase::kCreate,
       async("COMPLETE",
             {fault("GET", "/v1/tasks/", {{"suffix", "/result"}, {"status", 503}, {"body", ""}})})},
      {"UpdateAppliedThenDropped", Phase::kUpdate, oncePerResource("PUT", {{"drop_after", true}})},
      {"DeleteAppliedThenDropped", Phase::kDelete,
       oncePerResource("DELETE", {{"drop_after", true}})},
      {"CreateStalledThenStopped",
       Phase::kCreate,
       oncePerResource("POST", {{"delay_ms", kStallMs}}),
       {},
       true},
  };
}

class FaultMatrix : public ReliabilityTest, public ::testing::WithParamInterface<FaultRow> {
 protected:
  // An apply interrupted (as by Ctrl-C) once the host has started every create.
  testsupport::ProcessResult InterruptedApply() {
    auto host = StartTerraform({"apply", "-auto-approve", "-input=false", "-no-color"});
    std::string out;
    size_t creating = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (creating < ObjectsOfEveryKind() && std::chrono::steady_clock::now() < deadline) {
      auto line = host->ReadLine(std::chrono::milliseconds(100));
      if (!line) continue;
      out += *line + "\n";
      if (line->find(": Creating...") != std::string::npos) ++creating;
    }
    // The host says "Creating..." before the provider sends: interrupt only once every create
    // is on the wire (its request logged, then a moment for it to go out).
    auto sent = [&] {
      const std::string log = workspace_.TraceLog();
      for (const auto& kind : AllKinds()) {
        const std::string url = emulator_.BaseURL() + ChangePath(kind, Tag(kind)).substr(1);
        if (log.find("Method:POST URL:" + url + " Header") == std::string::npos) return false;
      }
      return true;
    };
    while (!sent() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    host->Kill(SIGINT);
    auto result = host->Wait(std::chrono::minutes(2));
    if (result.timed_out) ++hangs_;
    result.out = out + result.out;
    return result;
  }
};

TEST_P(FaultMatrix, NothingIsLostAndACleanApplyConverges) {
  const FaultRow& row = GetParam();
  const auto started = std::chrono::steady_clock::now();
  workspace_.WriteMain(Main(ResourcesOfEveryKind(300)));
  if (row.phase != Phase::kCreate) {
    Apply();
    workspace_.WriteMain(Main(row.phase == Phase::kUpdate ? ResourcesOfEveryKind(600) : ""));
  }
  if (row.arm) row.arm(emulator_);

  auto faulty = row.stop ? InterruptedApply() : ApplyOnce(row.env);
  if (row.stop) {
    // Stop ended the requests in flight; the service finishes them after the host gave up.
    EXPECT_NE(faulty.err.find("the client was stopped"), std::string::npos) << faulty.err;
    EXPECT_NE(faulty.err.find("kept as \"unconfirmed/create\""), std::string::npos) << faulty.err;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStallMs * 4);
    while (Stored().size() < ObjectsOfEveryKind() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // A probe whose answer never came is held as unconfirmed; the next refresh finds it.
    auto refresh = Run({"apply", "-refresh-only", "-auto-approve", "-input=false", "-no-color"});
    EXPECT_EQ(refresh.exit_code, 0) << refresh.err;
  }
  if (row.held) {
    // What looks like a probe whose task still runs may be another writer's: nothing is taken,
    // and the refresh stops until the task says what it made.
    EXPECT_NE(faulty.err.find("is taken for it until its task"), std::string::npos) << faulty.err;
    auto waiting = Run({"apply", "-refresh-only", "-auto-approve", "-input=false", "-no-color"});
    EXPECT_NE(waiting.exit_code, 0);
    EXPECT_NE(waiting.err.find("has not finished"), std::string::npos) << waiting.err;
    emulator_.Admin("POST", "/__admin/tasks/finish");
    auto refresh = Run({"apply", "-refresh-only", "-auto-approve", "-input=false", "-no-color"});
    EXPECT_EQ(refresh.exit_code, 0) << refresh.err;
  }
  // Each error names the record set or the request that failed.
  EXPECT_EQ(faulty.exit_code != 0, faulty.err.find("Error: ") != std::string::npos) << faulty.err;
  for (size_t at = faulty.err.find("Error: "); at != std::string::npos;) {
    const size_t next = faulty.err.find("Error: ", at + 1);
    const std::string error = faulty.err.substr(at, next - at);
    // The host's own error for the interrupt names nothing.
    if (error.find("Error: execution halted") != 0) {
      EXPECT_NE(error.find("example.com./rrsets/A/"), std::string::npos) << error;
    }
    at = next;
  }
  // Whatever the service holds now is in the state, or the next apply would orphan it.
  const auto stored = Stored();
  const auto in_state = InState();
  int orphans = 0;
  for (const auto& key : stored) orphans += in_state.count(key) == 0 ? 1 : 0;
  EXPECT_EQ(orphans, 0) << faulty.out << faulty.err;

  emulator_.Admin("DELETE", "/__admin/faults");
  emulator_.Admin("PUT", "/__admin/async", {{"enabled", false}});
  ExpectConverged();
  if (row.phase == Phase::kDelete) {
    EXPECT_TRUE(Stored().empty());
  } else {
    for (const auto& rrset : StoredRRSets()) {
      EXPECT_EQ(rrset["ttl"], row.phase == Phase::kUpdate ? 600 : 300) << rrset;
    }
    EXPECT_EQ(Stored().size(), ObjectsOfEveryKind());
  }
  EXPECT_EQ(crashes_, 0);
  EXPECT_EQ(hangs_, 0);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  std::printf(
      "[matrix] %s: faulty apply exit %d, orphans %d, crashes %d, hangs %d, forced kills %d, "
      "%llds\n",
      row.name.c_str(), faulty.exit_code, orphans, crashes_, hangs_, ForcedKills(),
      static_cast<long long>(seconds.count()));
}

INSTANTIATE_TEST_SUITE_P(EveryFaultPoint, FaultMatrix, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return info.param.name; });

class HostileInput : public ReliabilityTest {
 protected:
  // Service requests the emulator saw (the admin API is not logged).
  size_t ServiceRequests() const { return emulator_.Admin("GET", "/__admin/requests").size(); }
};

TEST_F(HostileInput, KeysThatWouldReaddressThePathAreRefusedBeforeAnyRequest) {
  for (const auto& kind : AllKinds()) {
    SCOPED_TRACE(kind.type);
    std::string hcl = kind.hcl("x", 300);
    hcl.replace(hcl.find("\"x\"", hcl.find('{')), 3, "\"../../../other.zone./rrsets/A/www\"");
    workspace_.WriteMain(Main(hcl));
    auto plan = Run({"plan", "-input=false", "-no-color"});
    EXPECT_EQ(plan.exit_code, 1);
    EXPECT_NE(plan.err.find("invalid name \"../../../other.zone./rrsets/A/www\": a request path "
                            "part may not hold \"/\""),
              std::string::npos)
        << plan.err;

    // Known only while applying: refused before the request (the host validates the value again
    // once it is known).
    hcl = kind.hcl("x", 300);
    hcl.replace(hcl.find("\"x\"", hcl.find('{')), 3, "terraform_data.name.output");
    workspace_.WriteMain(
        Main(hcl + "resource \"terraform_data\" \"name\" {\n  input = \"..\"\n}\n"));
    auto apply = ApplyOnce();
    EXPECT_EQ(apply.exit_code, 1);
    EXPECT_NE(apply.err.find("invalid name \"..\""), std::string::npos) << apply.err;
    EXPECT_EQ(ServiceRequests(), 0u);
    EXPECT_TRUE(Stored().empty());
  }
  workspace_.WriteMain(Main(R"(
resource "kestovar_record" "r" {
  zone  = "example.com."
  name  = "r"
  type  = "A"
  ttl   = "abc"
  rdata = ["10.0.0.1"]
}
)"));
  auto plan = Run({"plan", "-input=false", "-no-color"});
  EXPECT_EQ(plan.exit_code, 1);
  EXPECT_NE(plan.err.find("expected ttl to be a whole number, got \"abc\""), std::string::npos)
      << plan.err;
  EXPECT_EQ(crashes_ + hangs_, 0);
}

TEST_F(ReliabilityTest, ATcpoolWhoseBackupRecordWasLostShowsDrift) {
  workspace_.WriteMain(Main(AllKinds()[1].hcl("pool", 300)));
  Apply();
  auto stored = StoredRRSets();
  ASSERT_EQ(stored.size(), 1u);
  json lost = stored[0];
  ASSERT_TRUE(lost["profile"].contains("backupRecord"));
  lost["profile"].erase("backupRecord");
  emulator_.Admin("POST", "/__admin/store/rrsets", lost);
  auto plan = Run({"plan", "-detailed-exitcode", "-input=false", "-no-color"});
  EXPECT_EQ(plan.exit_code, 2) << plan.out << plan.err;
  EXPECT_NE(plan.out.find("backup_record_rdata"), std::string::npos) << plan.out;
  Apply();
  EXPECT_TRUE(StoredRRSets()[0]["profile"].contains("backupRecord"));
}

}  // namespace
}  // namespace e2e
