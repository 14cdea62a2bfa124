// The real host CLI driving the built provider against an emulator of its own, with the
// provider's settings passed through the environment as a user would.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/emulator.h"
#include "support/terraform.h"

namespace e2e {

class KestovarTest : public ::testing::Test {
 protected:
  static constexpr const char* kUser = "alice";
  static constexpr const char* kPassword = "s3cret-e2e-password";

  KestovarTest();

  // Runs the host with the provider's environment; `extra` adds to or overrides it.
  testsupport::ProcessResult Terraform(const std::vector<std::string>& args,
                                       const std::map<std::string, std::string>& extra = {});
  // The same, without waiting for the host to finish.
  std::unique_ptr<testsupport::ChildProcess> StartTerraform(
      const std::vector<std::string>& args, const std::map<std::string, std::string>& extra = {});
  // `apply -auto-approve`, failing the test with the host's output when it fails.
  void Apply();
  // `plan -detailed-exitcode`: 0 no changes, 2 changes, 1 error.
  testsupport::ProcessResult Plan();
  // The emulator's record sets.
  nlohmann::json StoredRRSets() const;
  // The methods of the changing requests (all but GET) to record sets since the last call.
  std::vector<std::string> RecordSetChanges();
  // The attributes of `address` ("kestovar_record.www") in the host's state.
  nlohmann::json StateAttributes(const std::string& address);

  std::string Main(const std::string& resources) const;

  testsupport::Emulator emulator_;
  testsupport::TerraformWorkspace workspace_;

 private:
  std::map<std::string, std::string> environment(
      const std::map<std::string, std::string>& extra) const;
};

}  // namespace e2e
