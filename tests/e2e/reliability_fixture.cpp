/*
 * Generates HCL for six resource kinds and supplies the checks that reliability tests share. The
 * table of kinds drives the generated configuration, the expected object count and the request
 * paths, so these have to change together. Terraform runs go through one method that counts hangs
 * and crashes, and convergence is judged by comparing the keys stored in the service with those in
 * Terraform's state.
 */
#include "reliability_fixture.h"

#include <fmt/format.h>

namespace e2e {
namespace {

constexpr const char* kZone = "example.com.";
// What the host logs when the plug-in did not exit after Shutdown and was killed.
constexpr const char* kForcedKill = "plugin failed to exit gracefully";

std::string record(const std::string& name, int ttl) {
  return fmt::format(R"(
resource "kestovar_record" "{0}" {{
  zone  = "{1}"
  name  = "{0}"
  type  = "A"
  ttl   = "{2}"
  rdata = ["10.0.0.1"]
}}
)",
                     name, kZone, ttl);
}

std::string tcpool(const std::string& name, int ttl) {
  return fmt::format(R"(
resource "kestovar_tcpool" "{0}" {{
  zone        = "{1}"
  name        = "{0}"
  description = "web"
  ttl         = {2}
  rdata {{
    host = "10.0.1.1"
  }}
  rdata {{
    host   = "10.0.1.2"
    weight = 4
  }}
  backup_record_rdata = "10.0.1.9"
}}
)",
                     name, kZone, ttl);
}

std::string rdpool(const std::string& name, int ttl) {
  return fmt::format(R"(
resource "kestovar_rdpool" "{0}" {{
  zone  = "{1}"
  name  = "{0}"
  ttl   = {2}
  order = "FIXED"
  rdata = ["10.0.2.1", "10.0.2.2"]
}}
)",
                     name, kZone, ttl);
}

std::string dirpool(const std::string& name, int ttl) {
  return fmt::format(R"(
resource "kestovar_dirpool" "{0}" {{
  zone        = "{1}"
  name        = "{0}"
  type        = "A"
  ttl         = {2}
  description = "by region"
  rdata {{
    host = "10.0.3.1"
    geo_info {{
      name  = "europe"
      codes = ["DE", "FR"]
    }}
  }}
  rdata {{
    host               = "10.0.3.2"
    all_non_configured = true
  }}
}}
)",
                     name, kZone, ttl);
}

// A probe needs a record to hang on. The label gets the suffix _host but the name stays bare, so
// record and probe share the path that ChangePath builds.
std::string probeHost(const std::string& name, int ttl) {
  return fmt::format(R"(
resource "kestovar_record" "{0}_host" {{
  zone  = "{1}"
  name  = "{0}"
  type  = "A"
  ttl   = "{2}"
  rdata = ["10.0.5.1"]
}}
)",
                     name, kZone, ttl);
}

// The threshold is ttl / 100 in whole numbers: 300 gives 3, but so does 350, so a small change of
// ttl can alter the host and leave the probe untouched.
std::string probePing(const std::string& name, int ttl) {
  return probeHost(name, ttl) + fmt::format(R"(
resource "kestovar_probe_ping" "{0}" {{
  zone      = "{1}"
  name      = kestovar_record.{0}_host.name
  agents    = ["DALLAS", "NEW_YORK"]
  threshold = {2}
  ping_probe {{
    packets = 4
  }}
}}
)",
                                            name, kZone, ttl / 100);
}

std::string probeHTTP(const std::string& name, int ttl) {
  return probeHost(name, ttl) + fmt::format(R"(
resource "kestovar_probe_http" "{0}" {{
  zone      = "{1}"
  name      = kestovar_record.{0}_host.name
  agents    = ["DALLAS", "NEW_YORK"]
  threshold = {2}
  interval  = "ONE_MINUTE"
  http_probe {{
    transaction {{
      method = "GET"
      url    = "https://www.example.com/"
    }}
  }}
}}
)",
                                            name, kZone, ttl / 100);
}

// Every resource block of `hcl` with a time limit short enough that a task which never finishes
// ends after the client's first polls, as rows of never-finishing tasks need.
std::string withShortTimeouts(std::string hcl) {
  // Matches a closing brace at the start of a line, which ends a resource; nested blocks close
  // with indented braces.
  const std::string end = "\n}\n";
  const std::string limits =
      "\n  timeouts {\n    create = \"20s\"\n    update = \"20s\"\n    delete = \"20s\"\n  }";
  // After the insert the matched text sits limits.size() further on. Stepping one past it keeps
  // the search from finding the same brace forever.
  for (size_t at = hcl.find(end); at != std::string::npos;
       at = hcl.find(end, at + limits.size() + 1)) {
    hcl.insert(at, limits);
  }
  return hcl;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

const std::vector<ResourceKind>& AllKinds() {
  static const std::vector<ResourceKind> kinds = {
      {"kestovar_record", record},
      {"kestovar_tcpool", tcpool},
      {"kestovar_rdpool", rdpool},
      {"kestovar_dirpool", dirpool},
      {"kestovar_probe_ping", probePing, true},
      {"kestovar_probe_http", probeHTTP, true},
  };
  return kinds;
}

// The tag record gives /v1/zones/example.com./rrsets/A/record; a probe kind gets /probes appended.
std::string ChangePath(const ResourceKind& kind, const std::string& tag) {
  return fmt::format("/v1/zones/{}/rrsets/A/{}{}", kZone, tag, kind.probe ? "/probes" : "");
}

// Must agree with what ResourcesOfEveryKind writes. A probe kind counts 2, itself and its host, so
// one copy gives 4 + 2 * 2 = 8 with probes and 4 without.
size_t ObjectsOfEveryKind(int copies, bool probes) {
  size_t objects = 0;
  for (const auto& kind : AllKinds()) objects += kind.probe ? (probes ? 2 : 0) : 1;
  return objects * static_cast<size_t>(copies);
}

// Cuts by length without checking the prefix: kestovar_probe_ping gives probe_ping.
std::string Tag(const ResourceKind& kind) {
  return kind.type.substr(std::string("kestovar_").size());
}

// A single copy uses the bare tag, such as record; two copies become record0 and record1, which
// keeps labels and names unique.
std::string ResourcesOfEveryKind(int ttl, int copies, bool probes) {
  std::string hcl;
  for (const auto& kind : AllKinds()) {
    if (kind.probe && !probes) continue;
    for (int i = 0; i < copies; ++i) {
      hcl += withShortTimeouts(
          kind.hcl(copies == 1 ? Tag(kind) : fmt::format("{}{}", Tag(kind), i), ttl));
    }
  }
  return hcl;
}

// Record sets are keyed by owner name and type, probes by the word probe and their id. InState has
// to build the same form, since the two sets are compared directly.
std::set<ReliabilityTest::Key> ReliabilityTest::Stored() const {
  std::set<Key> keys;
  for (const auto& rrset : StoredRRSets()) {
    keys.emplace(rrset["ownerName"].get<std::string>(), rrset["rrtype"].get<std::string>());
  }
  const nlohmann::json store = emulator_.Admin("GET", "/__admin/store");
  for (const auto& probe : store["probes"]) {
    keys.emplace("probe", probe["probe"]["id"].get<std::string>());
  }
  return keys;
}

std::set<ReliabilityTest::Key> ReliabilityTest::InState() {
  std::set<Key> keys;
  auto shown = Terraform({"show", "-json"});
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  // Parsing without exceptions turns bad output into a discarded value, which gives an empty set
  // just as a state without values does.
  auto state = nlohmann::json::parse(shown.out, nullptr, false);
  if (state.is_discarded() || !state.contains("values")) return keys;
  for (const auto& res : state["values"]["root_module"]["resources"]) {
    const auto& values = res["values"];
    if (res["type"].get<std::string>().rfind("kestovar_probe", 0) == 0) {
      keys.emplace("probe", values["id"].get<std::string>());
      continue;
    }
    // The tcpool and rdpool blocks set no type, so A stands in when the attribute is absent. Name
    // and zone join to the owner name, as in record.example.com.
    const std::string type = values.contains("type") ? values["type"].get<std::string>() : "A";
    keys.emplace(values["name"].get<std::string>() + "." + values["zone"].get<std::string>(), type);
  }
  return keys;
}

// A marker counts once per run, so two different markers in one run add 2 to crashes_. Exit code 1
// passes here; callers that need success check for 0 themselves.
testsupport::ProcessResult ReliabilityTest::Run(const std::vector<std::string>& args,
                                                const std::map<std::string, std::string>& extra) {
  auto r = Terraform(args, extra);
  if (r.timed_out) ++hangs_;
  for (const char* crash : {"plugin crashed", "panic:", "Plugin did not respond",
                            "ERROR: AddressSanitizer", "runtime error:"}) {
    if (contains(r.out, crash) || contains(r.err, crash)) ++crashes_;
  }
  EXPECT_FALSE(r.timed_out) << args[0] << " hung";
  EXPECT_TRUE(r.exit_code >= 0 && r.exit_code <= 2) << r.exit_code << r.out << r.err;
  return r;
}

testsupport::ProcessResult ReliabilityTest::ApplyOnce(
    const std::map<std::string, std::string>& extra) {
  return Run({"apply", "-auto-approve", "-input=false", "-no-color"}, extra);
}

void ReliabilityTest::ExpectConverged() {
  auto apply = ApplyOnce();
  EXPECT_EQ(apply.exit_code, 0) << apply.out << apply.err;
  auto plan = Run({"plan", "-detailed-exitcode", "-input=false", "-no-color"});
  EXPECT_EQ(plan.exit_code, 0) << plan.out << plan.err;
  // Equality works both ways: an object left in the service but lost from the state fails, and so
  // does one in the state that the service lacks.
  EXPECT_EQ(Stored(), InState());
}

int ReliabilityTest::ForcedKills() const {
  const std::string log = workspace_.TraceLog();
  int kills = 0;
  for (size_t at = log.find(kForcedKill); at != std::string::npos;
       at = log.find(kForcedKill, at + 1)) {
    ++kills;
  }
  return kills;
}

void ReliabilityTest::ExpectNoSecretsInTraceLog() {
  const std::string log = workspace_.TraceLog();
  // An empty log would let the checks below pass without having looked at anything.
  ASSERT_FALSE(log.empty());
  EXPECT_FALSE(contains(log, kPassword));
  for (const auto& grant : emulator_.Admin("GET", "/__admin/tokens")) {
    EXPECT_FALSE(contains(log, grant["access_token"].get<std::string>()));
    EXPECT_FALSE(contains(log, grant["refresh_token"].get<std::string>()));
  }
  for (const char* header : {"Authorization:", "authorization:", "Bearer "}) {
    EXPECT_FALSE(contains(log, header)) << header;
  }
  EXPECT_EQ(ForcedKills(), 0);
}

}  // namespace e2e
