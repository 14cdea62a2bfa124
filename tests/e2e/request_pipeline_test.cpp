/*
 * Drives the real host against an emulator told to answer with 429 or 503, and checks how the
 * provider's requests wait and retry. Both tests apply the same two records, so that two resources
 * meet the trouble in one run. Faults are set through the emulator's admin interface and stay with
 * it between runs, so the order of setting, running and clearing them matters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "fixture/kestovar_fixture.h"

namespace e2e {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

const char* kTwoRecords = R"(
resource "kestovar_record" "a" {
  zone  = "zone1."
  name  = "a"
  type  = "A"
  rdata = ["192.0.2.1"]
}

resource "kestovar_record" "b" {
  zone  = "zone1."
  name  = "b"
  type  = "A"
  rdata = ["192.0.2.2"]
}
)";

// Formats a moment relative to now as the date form of Retry-After, which must be in GMT, hence
// gmtime_r. The text takes 29 characters, well within the buffer.
std::string httpDateIn(std::chrono::seconds from_now) {
  const std::time_t at =
      std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + from_now);
  std::tm parts{};
  gmtime_r(&at, &parts);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

class RequestPipelineTest : public KestovarTest {};

TEST_F(RequestPipelineTest, PausesLongerThanTheRequestLimitEndTheRefreshWithinIt) {
  workspace_.WriteMain(Main(kTwoRecords));
  Apply();
  // Seconds and a date, each far beyond the 30 s limit set below; even the shortest, 200, cannot
  // fit.
  const std::string cases[] = {"1000000000", httpDateIn(std::chrono::hours(2)), "200"};
  for (const std::string& retry_after : cases) {
    SCOPED_TRACE(retry_after);
    emulator_.Admin("POST", "/__admin/faults",
                    {{"method", "GET"},
                     {"path", "/v1/zones/"},
                     {"status", 429},
                     {"body", R"({"errorCode":429,"errorMessage":"Too many requests"})"},
                     {"headers", {{"Retry-After", retry_after}}}});
    const auto started = Clock::now();
    auto plan =
        Terraform({"plan", "-input=false", "-no-color"},
                  {{"KESTOVAR_REQUEST_TIMEOUT", "30"}, {"KESTOVAR_ZONE_SNAPSHOTS", "false"}});
    // One second above the limit leaves room for the host's own work, while a run that slept
    // through a pause would fail here.
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(31));
    EXPECT_NE(plan.exit_code, 0) << plan.out;
    // The read that met the 429 names the pause; the other one is not held behind it.
    EXPECT_NE(plan.err.find("would pass the request's time limit of 30.0 s"), std::string::npos)
        << plan.err;
    EXPECT_NE(plan.err.find("request_timeout"), std::string::npos) << plan.err;
    emulator_.Admin("DELETE", "/__admin/faults");
  }
  // Each run is a process of its own: the pause ended with it.
  auto plan = Plan();
  EXPECT_EQ(plan.exit_code, 0) << plan.out << plan.err;
}

TEST_F(RequestPipelineTest, AGrantAnswered503TwiceIsRetriedOnceForEveryResource) {
  workspace_.WriteMain(Main(kTwoRecords));
  emulator_.Admin("POST", "/__admin/faults",
                  {{"method", "POST"},
                   {"path", "/v1/authorization/token"},
                   {"count", 2},
                   {"status", 503},
                   {"body", "busy"}});
  Apply();
  // One grant for two records: had each fetched its own token, this would read 2.
  EXPECT_EQ(emulator_.Admin("GET", "/__admin/stats")["token_grants"], 1);
  EXPECT_EQ(StoredRRSets().size(), 2u);
}

}  // namespace
}  // namespace e2e
