/*
 * Runs the host CLI against the fixture's own emulator and reads the outcome from both sides: the
 * emulator's admin endpoints tell what the service holds, and the host's `show -json` tells what
 * its state names. Each host run passes through environment(), which points the provider at this
 * emulator. Tests write a configuration built by Main(), run Apply() or Plan(), then compare the
 * two sides.
 */
#include "kestovar_fixture.h"

namespace e2e {

KestovarTest::KestovarTest()
    : emulator_({"--user", std::string(kUser) + ":" + kPassword}),
      workspace_({{"kestovar/kestovar", testsupport::DirName(KESTOVAR_PROVIDER_PATH)}}) {
  // The interrupt tests poll this log to learn when the create goes out, so it is switched on
  // before any host run.
  workspace_.EnableTraceLog();
}

std::map<std::string, std::string> KestovarTest::environment(
    const std::map<std::string, std::string>& extra) const {
  std::map<std::string, std::string> env = {{"KESTOVAR_USERNAME", kUser},
                                            {"KESTOVAR_PASSWORD", kPassword},
                                            {"KESTOVAR_BASEURL", emulator_.BaseURL()}};
  // Written last, so a test's own value replaces a default of the same name.
  for (const auto& [k, v] : extra) env[k] = v;
  return env;
}

testsupport::ProcessResult KestovarTest::Terraform(
    const std::vector<std::string>& args, const std::map<std::string, std::string>& extra) {
  return workspace_.Run(args, environment(extra));
}

std::unique_ptr<testsupport::ChildProcess> KestovarTest::StartTerraform(
    const std::vector<std::string>& args, const std::map<std::string, std::string>& extra) {
  return workspace_.Start(args, environment(extra));
}

void KestovarTest::Apply() {
  auto r = Terraform({"apply", "-auto-approve", "-input=false", "-no-color"});
  // A failed ASSERT returns from Apply() alone; the calling test carries on with its next
  // statement.
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
}

testsupport::ProcessResult KestovarTest::Plan() {
  return Terraform({"plan", "-detailed-exitcode", "-input=false", "-no-color"});
}

nlohmann::json KestovarTest::StoredRRSets() const {
  return emulator_.Admin("GET", "/__admin/store")["rrsets"];
}

std::vector<std::string> KestovarTest::RecordSetChanges() {
  std::vector<std::string> out;
  for (const auto& r : emulator_.Admin("GET", "/__admin/requests")) {
    if (r["path"].get<std::string>().find("/rrsets/") != std::string::npos &&
        r["method"] != "GET") {
      out.push_back(r["method"]);
    }
  }
  // Clearing the log makes the next call start from here, so a call whose result is dropped
  // discards the requests of the setup.
  emulator_.Admin("DELETE", "/__admin/requests");
  return out;
}

nlohmann::json KestovarTest::StateAttributes(const std::string& address) {
  auto r = Terraform({"show", "-json"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // With exceptions off, output that is not JSON comes back as a discarded value and is answered
  // with null, like an address that is not in the state.
  auto state = nlohmann::json::parse(r.out, nullptr, false);
  if (state.is_discarded()) return nullptr;
  for (const auto& res : state["values"]["root_module"]["resources"]) {
    if (res["address"] == address) return res["values"];
  }
  return nullptr;
}

std::string KestovarTest::Main(const std::string& resources) const {
  return R"(terraform {
  required_providers {
    kestovar = { source = "kestovar/kestovar" }
  }
}

provider "kestovar" {}
)" + resources;
}

}  // namespace e2e
