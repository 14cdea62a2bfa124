// scripts/demo as a user runs it: a configuration folder relative to the caller's directory,
// and an emulator that is gone when the demo ends, whether it succeeded or failed.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs the script once with a configuration that applies and once with one that cannot, then takes
// the emulator's pid from the printed text and checks that this process has ended.
TEST(Demo, AppliesAFolderRelativeToTheCallerAndEndsItsEmulator) {
  struct Case {
    std::string config;  // main.tf of the folder
    bool succeeds;
  };
  // Both cases share the example's provider.tf, so only main.tf decides the outcome.
  std::ifstream example(fs::path(KESTOVAR_SOURCE_DIR) / "examples/record/main.tf");
  std::stringstream record;
  record << example.rdbuf();
  std::ifstream provider(fs::path(KESTOVAR_SOURCE_DIR) / "examples/record/provider.tf");
  std::stringstream header;
  header << provider.rdbuf();

  for (const auto& c : std::vector<Case>{{record.str(), true},
                                         {"resource \"kestovar_record\" \"x\" {\n}\n", false}}) {
    testsupport::TempDir caller;
    fs::create_directories(fs::path(caller.path()) / "mine");
    std::ofstream(fs::path(caller.path()) / "mine/provider.tf") << header.str();
    std::ofstream(fs::path(caller.path()) / "mine/main.tf") << c.config;

    testsupport::ProcessOptions options;
    options.argv = {std::string(KESTOVAR_SOURCE_DIR) + "/scripts/demo", "mine"};
    // "mine" exists only below this directory, so the script must resolve it from the caller's
    // directory, not its own.
    options.cwd = caller.path();
    options.env = {{"KESTOVAR_DEMO_BUILD_DIR", KESTOVAR_BINARY_DIR}, {"CHECKPOINT_DISABLE", "1"}};
    // Settings inherited from the developer's shell could change the log output, the CLI
    // configuration or the service address.
    options.unset_env = {"TF_LOG", "TF_CLI_CONFIG_FILE", "KESTOVAR_BASEURL"};
    auto r = testsupport::RunProcess(options);
    EXPECT_EQ(r.exit_code == 0, c.succeeds) << r.out << r.err;
    if (c.succeeds) {
      EXPECT_NE(r.out.find("Apply complete!"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find(caller.path() + "/mine"), std::string::npos) << r.out;
    }

    std::smatch pid;
    ASSERT_TRUE(std::regex_search(r.out, pid, std::regex("emulator \\(pid ([0-9]+)\\)")))
        << "exit " << r.exit_code << " " << r.start_error << "\n"
        << r.out << r.err;
    // Signal 0 delivers nothing and only asks whether the pid exists; a nonzero result means the
    // process is gone.
    EXPECT_NE(kill(std::stoi(pid[1]), 0), 0) << "kestovar-emulator still runs after the demo";
  }
}

}  // namespace
