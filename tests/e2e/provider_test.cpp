/*
 * Checks how the provider takes its credentials and base URL from the environment and the provider
 * block. Each test plans or applies a single record and judges by exit code, error text, trace log
 * or the emulator's store.
 */
#include <gtest/gtest.h>

#include "fixture/kestovar_fixture.h"

namespace e2e {
namespace {

class ProviderTest : public KestovarTest {};

constexpr const char* kRecordA = R"(
resource "kestovar_record" "a" {
  zone  = "example.com."
  name  = "a"
  type  = "A"
  rdata = ["192.0.2.1"]
}
)";

TEST_F(ProviderTest, ConfigureSendsNothingAndLogsNoPassword) {
  workspace_.WriteMain(Main(kRecordA));
  auto plan = Plan();
  EXPECT_EQ(plan.exit_code, 2) << plan.out << plan.err;
  EXPECT_TRUE(emulator_.Admin("GET", "/__admin/requests").empty());
  const std::string log = workspace_.TraceLog();
  // Finding this line shows that the log was captured, which gives the absence of the password
  // below its meaning.
  EXPECT_NE(log.find("Kestovar Client configured for user: alice"), std::string::npos);
  EXPECT_EQ(log.find(kPassword), std::string::npos);
}

TEST_F(ProviderTest, MissingCredentialsNameTheirEnvironmentVariable) {
  workspace_.WriteMain(Main(kRecordA));
  for (const char* variable : {"KESTOVAR_USERNAME", "KESTOVAR_PASSWORD"}) {
    // The variable is set but empty, which must count as missing; the error has to name both the
    // attribute and the variable.
    auto plan = Terraform({"plan", "-input=false", "-no-color"}, {{variable, ""}});
    EXPECT_EQ(plan.exit_code, 1);
    const std::string attribute =
        std::string(variable) == "KESTOVAR_USERNAME" ? "\"username\"" : "\"password\"";
    EXPECT_NE(plan.err.find(attribute), std::string::npos) << plan.err;
    EXPECT_NE(plan.err.find(variable), std::string::npos) << plan.err;
  }
}

TEST_F(ProviderTest, ConfiguredBaseURLWinsOverTheEnvironment) {
  workspace_.WriteMain(R"(terraform {
  required_providers {
    kestovar = { source = "kestovar/kestovar" }
  }
}

provider "kestovar" {
  baseurl = ")" + emulator_.BaseURL() +
                       R"("
}

resource "kestovar_record" "a" {
  zone  = "example.com."
  name  = "a"
  type  = "A"
  rdata = ["192.0.2.1"]
}
)");
  // The environment points away from the emulator, so a stored record proves that baseurl from the
  // provider block was used.
  auto apply = Terraform({"apply", "-auto-approve", "-input=false", "-no-color"},
                         {{"KESTOVAR_BASEURL", "http://127.0.0.1:1/"}});
  EXPECT_EQ(apply.exit_code, 0) << apply.out << apply.err;
  EXPECT_EQ(StoredRRSets().size(), 1u);
}

}  // namespace
}  // namespace e2e
