// Errors under the real host say what to check, and show no password.
#include <gtest/gtest.h>

#include "fixture/kestovar_fixture.h"

namespace e2e {
namespace {

// Provokes three failures and looks for the advice in stderr: a refused sign-in, an unreachable
// service and a probe without its pool. The two records are applied first with working settings,
// so the later plans have stored objects to refresh.
const char* kTwoRecords = R"(
resource "kestovar_record" "a" {
  zone  = "example.com."
  name  = "a"
  type  = "A"
  rdata = ["192.0.2.1"]
}

resource "kestovar_record" "b" {
  zone  = "example.com."
  name  = "b"
  type  = "A"
  rdata = ["192.0.2.2"]
}
)";

const char* kProbeWithoutItsPool = R"(
resource "kestovar_probe_ping" "p" {
  zone      = "example.com."
  name      = "nopool"
  agents    = ["NEW_YORK"]
  threshold = 1
}
)";

class ErrorAdviceTest : public KestovarTest {};

TEST_F(ErrorAdviceTest, EachErrorSaysWhatToCheck) {
  workspace_.WriteMain(Main(kTwoRecords));
  Apply();
  const std::string wrong = "wrong-e2e-password";
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> details;
  };
  // Two records mean two refused reads: one error carries the full advice, the other refers back
  // to it. Without retries the unreachable case fails at once.
  const Case cases[] = {
      {"wrong password",
       {{"KESTOVAR_PASSWORD", wrong}},
       {"The service refused the sign-in. Check `username` and `password`",
        "The sign-in was refused, as for the first error of this run"}},
      {"unreachable",
       {{"KESTOVAR_BASEURL", "http://127.0.0.1:1/"}, {"KESTOVAR_MAX_RETRIES", "0"}},
       {"The service could not be reached. Check `baseurl` (KESTOVAR_BASEURL)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plan = Terraform({"plan", "-input=false", "-no-color"}, c.env);
    EXPECT_NE(plan.exit_code, 0);
    for (const std::string& detail : c.details) {
      EXPECT_NE(plan.err.find(detail), std::string::npos) << plan.err;
    }
    // The password must appear in neither stream, whichever text the host or the provider prints.
    EXPECT_EQ(plan.err.find(wrong), std::string::npos);
    EXPECT_EQ(plan.out.find(wrong), std::string::npos);
  }

  // Replaces main.tf and runs without the overrides, so the sign-in works and the error comes from
  // creating the probe.
  workspace_.WriteMain(Main(kProbeWithoutItsPool));
  auto apply = Terraform({"apply", "-auto-approve", "-input=false", "-no-color"});
  EXPECT_NE(apply.exit_code, 0);
  EXPECT_NE(apply.err.find("The pool record set it belongs to does not exist (yet)."),
            std::string::npos)
      << apply.err;
}

}  // namespace
}  // namespace e2e
