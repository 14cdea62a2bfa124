// A service that echoes the password and the granted token in its error answers, in every
// form it might: the host shows, logs and stores none of them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "fixture/kestovar_fixture.h"

namespace e2e {
namespace {

using nlohmann::json;

// p@ss w&rd"/\ü
constexpr const char* kEchoedPassword = "p@ss w&rd\"/\\\xC3\xBC";

// The password as a service may echo it, each written out as it travels.
const std::vector<std::string>& passwordForms() {
  static const std::vector<std::string> forms = {
      kEchoedPassword,
      "p%40ss+w%26rd%22%2F%5C%C3%BC",    // form
      "p%40ss%20w%26rd%22%2F%5C%C3%BC",  // percent
      "p%40ss%20w%26rd%22%2f%5c%c3%bc",  // percent, lower-case hex
      "p@ss w&rd\\\"/\\\\\xC3\xBC",      // JSON
      "p@ss w&rd\\\"\\/\\\\\\u00fc",     // JSON with \/, ASCII only
  };
  return forms;
}

// The message of every error answer: each password form and, through the emulator's echo,
// the request's own credential (the token) and body (the grant's form with the password; a
// change's JSON, which leaves the answer unreadable, so the client quotes it whole).
std::string echoMessage() {
  return fmt::format("echo: {} | sent: {{{{token}}}} {{{{body}}}}",
                     fmt::join(passwordForms(), " | "));
}

// What the user sees of it.
std::string maskedEcho() {
  const std::vector<std::string> masked(passwordForms().size(), "REDACTED");
  return fmt::format("echo: {} | sent: ", fmt::join(masked, " | "));
}

json serviceError() {
  return json::array({{{"errorCode", 2000}, {"errorMessage", echoMessage()}}});
}

json grantError() { return {{"error", "invalid_grant"}, {"error_description", echoMessage()}}; }

struct EchoRow {
  const char* name;
  std::string method;
  std::string path;
  int status;  // 0: no fault, the run must succeed
  json body;
  std::string shown;  // what the user sees of the request's echoed credential and body
  std::string ttl;
  std::vector<std::string> args;
};

const std::vector<std::string> kApply = {"apply", "-auto-approve", "-input=false", "-no-color"};
const std::vector<std::string> kPlan = {"plan", "-input=false", "-no-color"};
const std::vector<std::string> kDestroy = {"destroy", "-auto-approve", "-input=false", "-no-color"};

std::string record(const std::string& ttl) {
  return fmt::format(R"(
resource "kestovar_record" "www" {{
  zone  = "example.com."
  name  = "www"
  type  = "A"
  ttl   = "{}"
  rdata = ["192.0.2.1"]
}}
)",
                     ttl);
}

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SecretEchoTest : public KestovarTest {
 protected:
  SecretEchoTest() : KestovarTest(kEchoedPassword) {}

  std::vector<std::string> Secrets() const override {
    std::vector<std::string> secrets = KestovarTest::Secrets();
    secrets.insert(secrets.end(), passwordForms().begin(), passwordForms().end());
    return secrets;
  }
};

TEST_F(SecretEchoTest, ErrorAnswersEchoingSecretsReachTheUserMasked) {
  const EchoRow rows[] = {
      {"token grant", "POST", "/v1/authorization/token", 401, grantError(), "&password=REDACTED&",
       "300", kApply},
      {"create", "POST", "/v1/zones/", 400, serviceError(), "sent: REDACTED {", "300", kApply},
      {"clean create", "", "", 0, nullptr, "", "300", kApply},
      {"read", "GET", "/v1/zones/", 400, serviceError(), "sent: REDACTED", "300", kPlan},
      {"update", "PUT", "/v1/zones/", 400, serviceError(), "sent: REDACTED {", "600", kApply},
      {"delete", "DELETE", "/v1/zones/", 400, serviceError(), "sent: REDACTED", "600", kDestroy},
  };
  for (const EchoRow& row : rows) {
    SCOPED_TRACE(row.name);
    workspace_.WriteMain(Main(record(row.ttl)));
    emulator_.Admin("DELETE", "/__admin/faults");
    if (row.status != 0) {
      emulator_.Admin("POST", "/__admin/faults",
                      {{"method", row.method},
                       {"path", row.path},
                       {"count", 100},
                       {"status", row.status},
                       {"echo", true},
                       {"body", row.body.dump()}});
    }
    const auto run = Terraform(row.args);
    const std::string shown = run.out + run.err;
    if (row.status == 0) {
      ASSERT_EQ(run.exit_code, 0) << shown;
    } else {
      EXPECT_EQ(run.exit_code, 1) << shown;
      EXPECT_NE(shown.find(maskedEcho()), std::string::npos) << shown;
      EXPECT_NE(shown.find(row.shown), std::string::npos) << shown;
    }
    const std::string state = fileText(workspace_.dir() + "/terraform.tfstate");
    for (const std::string& secret : Secrets()) {
      EXPECT_EQ(Occurrences(shown, secret), 0) << secret << " in\n" << shown;
      EXPECT_EQ(Occurrences(state, secret), 0) << secret << " in the state";
    }
  }
}

}  // namespace
}  // namespace e2e
