#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake_service.h"

namespace ksvrsdk {
namespace {

using testing::Answer;

class StopTest : public testing::FakeServiceTest {
 protected:
  // Stops the client during its first pause.
  void StopAtFirstPause() {
    // Start must have run before, since its transport_ is reused here while client_ is replaced by
    // a client with this sleeper.
    ClientOptions options;
    options.transport = transport_;
    // Returns at once after stopping the client, on the thread that is pausing. The counter shows
    // whether another pause follows.
    options.sleeper = [this](std::chrono::milliseconds) {
      ++pauses_seen_;
      client_->Stop();
    };
    auto client = NewClient("alice", "pw", "https://api.test/", options);
    ASSERT_TRUE(client.ok());
    client_ = std::move(client).value();
  }
  int pauses_seen_ = 0;
};

TEST_F(StopTest, EndsATaskWaitAndLeavesItsOutcomeOpen) {
  Start([](const HTTPRequest& r) {
    if (r.url.ends_with("/tasks/t1")) return Answer(200, R"({"taskStatusCode":"PENDING"})");
    return Answer(202, "{}", {{"X-Task-Id", "t1"}});
  });
  StopAtFirstPause();
  const Outcome outcome = client_->Post("zones/z/rrsets/A/a", std::nullopt, ResultTarget::None());
  ASSERT_FALSE(outcome.ok());
  EXPECT_TRUE(OutcomeUnknown(outcome.error()));
  EXPECT_EQ(outcome.error().message(),
            "POST https://api.test/v1/zones/z/rrsets/A/a: 202: reading task t1: GET "
            "https://api.test/v1/tasks/t1: request not sent: the client was stopped");
  // The 202 answer comes with it, so that the caller can ask the task later.
  ASSERT_NE(outcome.response, nullptr);
  EXPECT_EQ(outcome.response->Header("X-Task-Id"), "t1");
  EXPECT_EQ(pauses_seen_, 1);
  EXPECT_EQ(transport_->ServiceRequests().size(), 2u);
}

TEST_F(StopTest, EndsListingRetriesAndRefusesLaterRequests) {
  Start([](const HTTPRequest&) { return Answer(503, ""); });
  StopAtFirstPause();
  const Listing<RRSet> listing = client_->RRSets.Select({"z.", "A", "a"});
  ASSERT_FALSE(listing.status.ok());
  EXPECT_EQ(pauses_seen_, 1);
  EXPECT_EQ(transport_->ServiceRequests().size(), 1u);
  EXPECT_TRUE(client_->Stopped());

  // A stopped client stays stopped: this request fails without reaching the transport, so the
  // count remains 1.
  const Outcome later = client_->Delete("zones/z./rrsets/A/a", std::nullopt);
  ASSERT_FALSE(later.ok());
  EXPECT_EQ(DeliveryOf(later.error()), Delivery::kNotSent);
  EXPECT_EQ(transport_->ServiceRequests().size(), 1u);
  // A pause asked for after Stop does not get to the sleeper, as the unchanged counter shows.
  client_->Sleep(std::chrono::seconds(5));
  EXPECT_EQ(pauses_seen_, 1);
}

TEST(StopPauseTest, StopEndsTheRealPauseEarly) {
  // Without a sleeper in the options the client uses its own pause, the one that Stop has to
  // interrupt.
  auto client = NewClient("alice", "pw", "https://api.test/",
                          {.transport = std::make_shared<testing::FakeTransport>(
                               [](const HTTPRequest&) { return Answer(200, "{}"); })});
  ASSERT_TRUE(client.ok());
  const auto start = std::chrono::steady_clock::now();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    (*client)->Stop();
  });
  (*client)->Sleep(std::chrono::minutes(10));
  // Joined before the test ends, because the thread refers to the local client.
  stopper.join();
  // Far below the pause asked for: it was Stop that ended it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
}

}  // namespace
}  // namespace ksvrsdk
