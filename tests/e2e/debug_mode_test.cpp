#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <nlohmann/json.hpp>

#include "fixture/host_test.h"
#include "support/process.h"

namespace {

using namespace std::chrono_literals;

const char* kConfig = R"(
terraform {
  required_providers {
    kestovar = { source = "kestovar/kestovar" }
  }
}

output "name" {
  value = provider::kestovar::fqdn("www", "example.com")
}
)";

// The value of the TF_REATTACH_PROVIDERS line that the provider prints, shell quotes removed.
std::string reattachValue(testsupport::ChildProcess& provider) {
  const std::string prefix = "\tTF_REATTACH_PROVIDERS='";
  while (auto line = provider.ReadLine(10s)) {
    if (line->rfind(prefix, 0) == 0 && line->back() == '\'') {
      return line->substr(prefix.size(), line->size() - prefix.size() - 1);
    }
  }
  return "";
}

// No development override: only the attached process can serve the provider.
class DebugMode : public e2e::HostTest {
 protected:
  DebugMode() : HostTest({}) {}
};

// A provider started by hand with --debug serves the real host through TF_REATTACH_PROVIDERS:
// no installation, no `init`, and the host leaves the process running for the next command.
TEST_F(DebugMode, TheHostAttachesToAProviderStartedByHand) {
  testsupport::ChildProcess provider({.argv = {KESTOVAR_PROVIDER_PATH, "--debug"}});
  ASSERT_TRUE(provider.started());
  const std::string value = reattachValue(provider);
  ASSERT_FALSE(value.empty());
  const auto reattach = nlohmann::json::parse(value);
  const auto& entry = reattach["registry.terraform.io/kestovar/kestovar"];
  EXPECT_EQ(entry["Pid"], provider.pid());
  EXPECT_EQ(entry["Test"], true);
  EXPECT_EQ(entry["Addr"]["Network"], "unix");
  EXPECT_EQ(reattach["registry.opentofu.org/kestovar/kestovar"], entry);
  struct stat socket {};
  ASSERT_EQ(stat(entry["Addr"]["String"].get<std::string>().c_str(), &socket), 0);
  EXPECT_EQ(socket.st_mode & 0777, 0600u) << "plaintext: only the owner may connect";

  workspace_.WriteMain(kConfig);
  for (int run = 0; run < 2; ++run) {
    auto apply =
        workspace_.Run({"apply", "-no-color", "-auto-approve"}, {{"TF_REATTACH_PROVIDERS", value}});
    ASSERT_TRUE(apply.ok()) << apply.out << apply.err;
    EXPECT_NE(apply.out.find("name = \"www.example.com.\""), std::string::npos) << apply.out;
  }
  auto without = workspace_.Run({"plan", "-no-color"});
  EXPECT_FALSE(without.ok()) << without.out;

  provider.Kill(SIGINT);
  auto exit = provider.Wait(5s);
  EXPECT_FALSE(exit.timed_out);
  EXPECT_EQ(exit.exit_code, 0) << exit.err;
}

}  // namespace
