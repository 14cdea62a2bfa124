#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "fixture/kestovar_fixture.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRecord = R"(
resource "kestovar_record" "www" {
  zone  = "example.com."
  name  = "www"
  type  = "A"
  ttl   = "300"
  rdata = ["10.0.0.1"]
}
)";

class InterruptTest : public KestovarTest {
 protected:
  // Every create of a record set waits `delay` before the service answers it.
  void StallCreates(std::chrono::milliseconds delay) {
    emulator_.Admin(
        "POST", "/__admin/faults",
        {{"method", "POST"}, {"path", "/v1/zones/"}, {"count", 1}, {"delay_ms", delay.count()}});
  }

  // Waits until the provider logged that it sent its create.
  bool CreateSent() {
    for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(20ms)) {
      if (workspace_.TraceLog().find("HTTP Request: &{Method:POST URL:") != std::string::npos) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(InterruptTest, CtrlCEndsAStalledCreateAndTheHostFinishes) {
  workspace_.WriteMain(Main(kRecord));
  StallCreates(60s);
  auto host = StartTerraform({"apply", "-auto-approve", "-input=false", "-no-color"});
  ASSERT_TRUE(host->started());
  ASSERT_TRUE(CreateSent());
  // The log line comes just before the request goes out; an interrupt in between would find it
  // not sent yet.
  std::this_thread::sleep_for(500ms);
  const auto interrupted = std::chrono::steady_clock::now();
  host->Kill(SIGINT);
  const auto r = host->Wait(60s);
  const auto took = std::chrono::steady_clock::now() - interrupted;
  ASSERT_FALSE(r.timed_out);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.err.find("request interrupted: the client was stopped"), std::string::npos)
      << r.out << r.err;
  // Well before the service's stall would have ended the request, with room for a loaded machine.
  EXPECT_LT(took, 30s);
  std::printf(
      "[ figure ] Ctrl-C to host exit: %lld ms\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

TEST_F(InterruptTest, RequestTimeoutSettingEndsAStalledCreate) {
  workspace_.WriteMain(Main(kRecord));
  StallCreates(60s);
  const auto start = std::chrono::steady_clock::now();
  auto r = Terraform({"apply", "-auto-approve", "-input=false", "-no-color"},
                     {{"KESTOVAR_REQUEST_TIMEOUT", "1"}});
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.err.find("create failed: Post \"" + emulator_.BaseURL() +
                       "v1/zones/example.com./rrsets/A/www\": Operation timed out after"),
            std::string::npos)
      << r.out << r.err;
  // The time limit, not the service's stall, ended the request.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

}  // namespace
}  // namespace e2e
