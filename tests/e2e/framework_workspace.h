// A host workspace for the conformance provider, with the provider's store in a temporary
// directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"
#include "support/terraform.h"

namespace frameworke2e {

// The source address here must equal the one the constructor maps to the built provider's
// directory.
inline const char* kHeader = R"(
terraform {
  required_providers {
    conformance = { source = "example.com/test/conformance" }
  }
}
)";

class FrameworkWorkspace : public testing::Test {
 protected:
  FrameworkWorkspace()
      : ws_({{"example.com/test/conformance",
              testsupport::DirName(KESTOVAR_CONFORMANCE_PROVIDER_PATH)}}) {
    ws_.EnableTraceLog();
  }

  // main.tf: the provider block naming the store, then `resources`.
  void WriteConfig(const std::string& resources) {
    ws_.WriteMain(std::string(kHeader) + "provider \"conformance\" {\n  store_dir = \"" +
                  store_.path() + "\"\n}\n" + resources);
  }

  // Takes args by value, so the flag is added to a copy. Without colour codes, tests can search
  // the output for plain substrings.
  testsupport::ProcessResult Run(std::vector<std::string> args,
                                 const std::map<std::string, std::string>& env = {}) {
    args.push_back("-no-color");
    return ws_.Run(args, env);
  }

  // A store file that cannot be opened reads as an empty object, so comparing with an empty object
  // works even before the provider has written anything. Malformed JSON throws.
  nlohmann::json Store() const {
    std::ifstream in(store_.path() + "/store.json");
    if (!in) return nlohmann::json::object();
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
  }

  // Replaces the whole store and bypasses the provider, which is how a test simulates changes made
  // outside terraform.
  void WriteStore(const nlohmann::json& objects) const {
    std::ofstream(store_.path() + "/store.json", std::ios::trunc) << objects.dump();
  }

  // The first resource of the state as `terraform show -json` gives it.
  nlohmann::json ShownResource() {
    auto show = ws_.Run({"show", "-json"});
    EXPECT_TRUE(show.ok()) << show.err;
    // Parsing is told not to throw; text that is not JSON, or that has no values member, gives a
    // JSON null instead.
    auto j = nlohmann::json::parse(show.out, nullptr, false);
    if (j.is_discarded() || !j.contains("values")) return nullptr;
    return j["values"]["root_module"]["resources"][0];
  }

  void ExpectCleanTraceLog() const {
    std::string log = ws_.TraceLog();
    // An empty log would also lack the unwanted messages, so it must be shown to have content
    // first.
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find("tolerating it because it is using the legacy plugin SDK"),
              std::string::npos);
    EXPECT_EQ(log.find("plugin failed to exit gracefully"), std::string::npos);
  }

  testsupport::TempDir store_;
  testsupport::TerraformWorkspace ws_;
};

}  // namespace frameworke2e
