// The host interrupted at random points of a slow apply, and a large apply at high parallelism:
// nothing the service created is missing from the state, and one sign-in serves a whole process.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <random>
#include <thread>

#include "fixture/reliability_fixture.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

class InterruptAndScale : public ReliabilityTest {
 protected:
  int64_t Grants() const { return emulator_.Admin("GET", "/__admin/stats")["token_grants"]; }
};

TEST_F(InterruptAndScale, InterruptsAtRandomPointsOfASlowApplyLoseNothing) {
  const size_t kinds = ObjectsOfEveryKind();
  const int copies = static_cast<int>((100 + kinds - 1) / kinds);
  constexpr int kRounds = 4;
  workspace_.WriteMain(Main(ResourcesOfEveryKind(300, copies)));
  std::mt19937 random(std::random_device{}());
  const int total = static_cast<int>(ObjectsOfEveryKind(copies));
  // The interrupt comes once this many record sets exist: a random point of the apply, however
  // fast the machine is.
  std::uniform_int_distribution<int> after_created(0, total - 1);
  for (int round = 0; round < kRounds; ++round) {
    auto destroy = Run({"destroy", "-auto-approve", "-input=false", "-no-color"});
    ASSERT_EQ(destroy.exit_code, 0) << destroy.err;
    ASSERT_TRUE(Stored().empty());
    // Every create takes a while, so the interrupt finds some done, some running, some waiting.
    emulator_.Admin(
        "POST", "/__admin/faults",
        {{"method", "POST"}, {"path", "/v1/zones/"}, {"count", 100000}, {"delay_ms", 300}});
    auto host =
        StartTerraform({"apply", "-auto-approve", "-input=false", "-no-color", "-parallelism=10"});
    ASSERT_TRUE(host->started());
    const int wait = after_created(random);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (Stored().size() < static_cast<size_t>(wait) &&
           std::chrono::steady_clock::now() < deadline) {
      (void)host->ReadLine(milliseconds(50));  // keeps the host's output flowing
    }
    host->Kill(SIGINT);
    auto result = host->Wait(std::chrono::minutes(2));
    ASSERT_FALSE(result.timed_out) << "the host did not stop after an interrupt";
    EXPECT_EQ(result.err.find("plugin crashed"), std::string::npos) << result.err;
    // Creates the service received before the interrupt finish after their delay; a probe whose
    // answer the interrupt cut off is held as unconfirmed until a refresh finds it.
    std::this_thread::sleep_for(milliseconds(600));
    emulator_.Admin("DELETE", "/__admin/faults");
    auto refresh = Run({"apply", "-refresh-only", "-auto-approve", "-input=false", "-no-color"});
    EXPECT_EQ(refresh.exit_code, 0) << refresh.err;

    const auto stored = Stored();
    const auto in_state = InState();
    int orphans = 0;
    for (const auto& key : stored) orphans += in_state.count(key) == 0 ? 1 : 0;
    EXPECT_EQ(orphans, 0) << "round " << round << " interrupted after " << wait << " ms";
    std::printf(
        "[interrupt] round %d after %d creates: exit %d, %zu created, %zu in state, %d orphans\n",
        round, wait, result.exit_code, stored.size(), in_state.size(), orphans);
  }
  ExpectConverged();
  EXPECT_EQ(Stored().size(), ObjectsOfEveryKind(copies));
  EXPECT_EQ(crashes_ + hangs_, 0);
}

#ifndef KESTOVAR_SANITIZED_BUILD
TEST_F(InterruptAndScale, AThousandResourcesAtParallelismOneHundred) {
  const int copies = static_cast<int>((1000 + AllKinds().size() - 1) / AllKinds().size());
  workspace_.WriteMain(Main(ResourcesOfEveryKind(300, copies)));
  auto apply = Run({"apply", "-auto-approve", "-input=false", "-no-color", "-parallelism=100"});
  ASSERT_EQ(apply.exit_code, 0) << apply.err;
  EXPECT_EQ(apply.err.find("Error"), std::string::npos) << apply.err;
  EXPECT_EQ(Grants(), 1) << "one password grant for the one process that sent requests";
  EXPECT_EQ(Stored().size(), ObjectsOfEveryKind(copies));
  EXPECT_EQ(Stored(), InState());

  const int64_t before = Grants();
  auto plan = Run({"plan", "-detailed-exitcode", "-input=false", "-no-color", "-parallelism=100"});
  EXPECT_EQ(plan.exit_code, 0) << plan.out << plan.err;
  EXPECT_EQ(Grants(), before + 1);
  EXPECT_EQ(crashes_ + hangs_, 0);
  std::printf("[scale] %zu resources: apply %llds, plan %llds\n", Stored().size(),
              static_cast<long long>(apply.elapsed.count() / 1000),
              static_cast<long long>(plan.elapsed.count() / 1000));
}
#endif

}  // namespace
}  // namespace e2e
