/*
 * Checks how the client slows down, waits and retries when the service limits it or fails. The
 * first tests call the parts directly, namely the reading of "Retry-After", the backoff and the
 * rate budget, with times passed in so that nothing waits. The fixtures then run a whole client
 * over a scripted transport whose sleeper records each pause and returns at once, so requests and
 * pauses can be counted. The last test uses a real wait to show that Stop ends it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <thread>

#include "fake_service.h"
#include "ksvrsdk/rate_budget.h"
#include "ksvrsdk/retry_policy.h"

namespace ksvrsdk {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::Answer;

// Formats t in UTC, as HTTP dates require. The result has whole seconds, so a date built from the
// current time can lie up to a second before t.
std::string httpDate(std::chrono::system_clock::time_point t, const char* format) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[64];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

TEST(RetryAfterTest, ReadsSecondsAndTheThreeDateForms) {
  const auto now = std::chrono::system_clock::from_time_t(784111777);  // 1994-11-06 08:49:37
  struct Case {
    std::string value;
    std::optional<milliseconds> want;
  };
  // Dates are measured from the fixed now: 08:49:42 is 5 s after 08:49:37. Waits longer than a day
  // are cut to 86400 s, whether given as seconds or as a date, and a date that has passed gives no
  // value.
  const Case cases[] = {
      {"3", seconds(3)},
      {" 0 ", seconds(0)},
      {"99999999", seconds(86400)},
      {"Sun, 06 Nov 1994 08:49:42 GMT", seconds(5)},
      {"Sunday, 06-Nov-94 08:49:47 GMT", seconds(10)},
      {"Sun Nov  6 08:49:57 1994", seconds(20)},
      {"Sun, 06 Nov 1994 08:49:30 GMT", std::nullopt},
      {"Sun, 06 Nov 2994 08:49:30 GMT", seconds(86400)},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
      {"soon", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:42 GMT trailing", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseRetryAfter(c.value, now), c.want) << c.value;
  }
}

TEST(BackoffTest, GrowsFromTheFirstPauseToTheLongestWithJitter) {
  const RetryPolicy policy;
  for (int retry = 1; retry <= 12; ++retry) {
    // The ceiling doubles with each retry: 500 ms, 1000 ms, 2000 ms and so on. The seventh would
    // be 32000 ms and is held at 30000.
    const int64_t ceiling = std::min<int64_t>(500LL << (retry - 1), 30000);
    // The pause is drawn at random between half the ceiling and the ceiling, so one draw would
    // show little; twenty are checked for each retry.
    for (int draw = 0; draw < 20; ++draw) {
      const milliseconds d = Backoff(policy, retry);
      EXPECT_GE(d.count(), ceiling / 2) << retry;
      EXPECT_LE(d.count(), ceiling) << retry;
    }
  }
}

TEST(RateBudgetTest, SlowsDownAtA429AndRecoversToNoLimit) {
  RateBudget budget;
  auto t = RateBudget::Clock::time_point{} + std::chrono::hours(1);
  RateBudget::Slot last{};
  for (int i = 0; i < 40; ++i) {
    last = budget.Reserve(t);
    EXPECT_EQ(last.wait, milliseconds(0));
  }
  // A rate of 0 stands for no limit, which is why 40 requests at the same instant had no wait.
  EXPECT_EQ(budget.Rate(), 0);
  budget.Throttled(last, std::nullopt, t);
  EXPECT_EQ(budget.Rate(), 20);
  // Answers to requests sent before the change do not lower the rate again.
  budget.Throttled(last, std::nullopt, t + milliseconds(10));
  EXPECT_EQ(budget.Rate(), 20);
  EXPECT_EQ(budget.Reserve(t + milliseconds(10)).wait, milliseconds(0));
  // At 20 requests a second the slots lie 50 ms apart: the first request goes at once and the
  // second waits 50 ms.
  EXPECT_EQ(budget.Reserve(t + milliseconds(10)).wait, milliseconds(50));

  t += seconds(2);
  budget.Answered(t);
  EXPECT_EQ(budget.Rate(), 25);
  // Each answer comes a second after the one before, as the rate climbs with time. Once it is back
  // at 0 the loop ends.
  for (int second = 1; second <= 10 && budget.Rate() != 0; ++second) {
    budget.Answered(t + seconds(second));
  }
  EXPECT_EQ(budget.Rate(), 0);
  // The 42 are the 40 requests of the first burst and the two reserved after it. Both 429 answers
  // are counted, though the second did not lower the rate.
  EXPECT_EQ(budget.Summary(),
            "[INFO] Kestovar requests: 42 sent, 2 answered 429, 0.0 s waited "
            "for the rate limit");
}

TEST(RateBudgetTest, AConfiguredRateSpacesRequestsAndARetryAfterPausesAll) {
  RateBudget budget(4);
  const auto t = RateBudget::Clock::time_point{} + std::chrono::hours(1);
  EXPECT_EQ(budget.Reserve(t).wait, milliseconds(0));
  // Four requests a second are 250 ms apart, so three reserved at the same instant wait 0, 250 and
  // 500 ms.
  EXPECT_EQ(budget.Reserve(t).wait, milliseconds(250));
  const RateBudget::Slot third = budget.Reserve(t);
  EXPECT_EQ(third.wait, milliseconds(500));
  budget.Throttled(third, seconds(3), t + milliseconds(500));
  EXPECT_EQ(budget.Rate(), 2);
  // The 429 arrives at t + 500 ms and asks for 3 s, so the pause ends at t + 3500 ms. A request at
  // t + 600 ms has 2900 ms left to wait, although it was not the one that got the 429.
  EXPECT_EQ(budget.Reserve(t + milliseconds(600)).wait, milliseconds(2900));
  for (int second = 4; second <= 10; ++second) budget.Answered(t + seconds(second));
  // The rate was halved from 4 to 2 and climbs back to the configured 4. It stops there and does
  // not go on to no limit, as it does for a budget without a configured rate.
  EXPECT_EQ(budget.Rate(), 4);
}

class RetryTest : public testing::FakeServiceTest {
 protected:
  // A client whose service answers `answers` in turn (the last one from then on).
  void StartWith(std::vector<base::Result<ResponsePtr>> answers, int max_retries = 6,
                 milliseconds time_limit = seconds(300)) {
    // The answers, the position and the pauses are reset here, so a test can call this once for
    // each case. It builds its own options and token answer and does not use options_,
    // token_status_ or token_answer_ of the base class.
    answers_ = std::move(answers);
    next_ = 0;
    pauses_.clear();
    ClientOptions options;
    options.transport = std::make_shared<testing::FakeTransport>([this](const HTTPRequest& r) {
      if (testing::IsTokenRequest(r)) return Answer(200, R"({"access_token":"tok"})");
      std::lock_guard<std::mutex> lock(answers_mutex_);
      // The index stops at the last answer, so a single 429 repeats for as long as the client
      // asks. answers must not be empty, since size() - 1 would then wrap around.
      const size_t at = std::min(next_++, answers_.size() - 1);
      return answers_[at];
    });
    transport_ = std::static_pointer_cast<testing::FakeTransport>(options.transport);
    options.transport_options.request_timeout = time_limit;
    options.rate_limit.policy.max_retries = max_retries;
    options.sleeper = [this](milliseconds d) {
      std::lock_guard<std::mutex> lock(mutex_);
      pauses_.push_back(d);
    };
    auto client = NewClient("alice", "pw", "https://api.test/", options);
    ASSERT_TRUE(client.ok());
    client_ = std::move(client).value();
  }

  std::vector<base::Result<ResponsePtr>> answers_;
  std::mutex answers_mutex_;
  size_t next_ = 0;
};

// Answer gives the status "429 " without a phrase, so the text is set here on a copy; the error
// messages expected below quote it.
base::Result<ResponsePtr> tooMany(Headers headers = {}) {
  auto answer =
      Answer(429, R"({"errorCode":429,"errorMessage":"Too many requests"})", std::move(headers));
  auto r = std::make_shared<Response>(**answer);
  r->status = "429 Too Many Requests";
  return ResponsePtr(std::move(r));
}

TEST_F(RetryTest, A429IsSentAgainAfterThePauseTheServiceAsksFor) {
  const std::string in_three_seconds =
      httpDate(std::chrono::system_clock::now() + seconds(3), "%a, %d %b %Y %H:%M:%S GMT");
  struct Case {
    std::string method;
    Headers headers;
    milliseconds shortest, longest;
  };
  // With no usable header the first backoff applies, 250 to 500 ms. The date case has a wide range
  // because the date drops fractions of a second and time passes between building it and reading
  // it.
  const Case cases[] = {
      {"GET", {{"Retry-After", "2"}}, seconds(2), seconds(2)},
      {"POST", {{"Retry-After", in_three_seconds}}, seconds(1), seconds(3)},
      {"PUT", {}, milliseconds(250), milliseconds(500)},
      {"DELETE", {{"Retry-After", "0"}}, milliseconds(0), milliseconds(0)},
      // A date that has passed, or garbage, counts as no "Retry-After".
      {"GET",
       {{"Retry-After", "Sun, 06 Nov 1994 08:49:37 GMT"}},
       milliseconds(250),
       milliseconds(500)},
      {"GET", {{"Retry-After", "soon"}}, milliseconds(250), milliseconds(500)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    StartWith({tooMany(c.headers), Answer(200, "{}")});
    const Outcome outcome = client_->Do(c.method, "zones/z./rrsets/A/a",
                                        c.method == "GET" || c.method == "DELETE"
                                            ? Payload()
                                            : Payload(nlohmann::ordered_json::object()),
                                        ResultTarget::None());
    EXPECT_TRUE(outcome.ok()) << outcome.error().message();
    EXPECT_EQ(transport_->ServiceRequests().size(), 2u);
    // The pauses are added up, so the bounds do not depend on how many sleeper calls a wait is
    // split into.
    milliseconds paused{0};
    for (milliseconds d : pauses_) paused += d;
    EXPECT_GE(paused, c.shortest);
    EXPECT_LE(paused, c.longest);
  }
}

TEST_F(RetryTest, OnlyReadsAreRetriedAfterA503AndOtherAnswersNever) {
  auto unavailable = Answer(503, "", {{"Retry-After", "1"}});
  struct Case {
    std::string method;
    base::Result<ResponsePtr> first;
    size_t want_requests;
  };
  // A 503 is repeated for GET and only if it carries "Retry-After"; a 500 with the same header is
  // not. A change could have taken effect before the 503, so sending it again might apply it
  // twice.
  const Case cases[] = {
      {"GET", unavailable, 2},
      {"POST", unavailable, 1},
      {"DELETE", unavailable, 1},
      {"GET", Answer(503, ""), 1},
      {"GET", Answer(500, "", {{"Retry-After", "1"}}), 1},
      {"POST", Answer(400, R"({"errorCode":2000,"errorMessage":"bad"})"), 1},
  };
  for (const Case& c : cases) {
    StartWith({c.first, Answer(200, "{}")});
    // The outcome is not looked at, since the number of requests that reached the transport tells
    // whether there was a retry.
    client_->Do(c.method, "zones/z./rrsets/A/a", std::nullopt, ResultTarget::None());
    EXPECT_EQ(transport_->ServiceRequests().size(), c.want_requests)
        << c.method << " " << (*c.first)->status_code;
  }
}

TEST_F(RetryTest, WhenTheRetriesRunOutTheErrorNamesTheStatusOnceAndTheSetting) {
  // The one scripted 429 repeats, so two retries make three requests in all.
  StartWith({tooMany()}, 2);
  const Outcome outcome = client_->Get("zones/z./rrsets/A/a?offset=0", ResultTarget::None());
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(DeliveryOf(outcome.error()), Delivery::kRefused);
  EXPECT_EQ(transport_->ServiceRequests().size(), 3u);
  const std::string text = outcome.error().message();
  EXPECT_TRUE(
      text.starts_with("Get \"https://api.test/v1/zones/z./rrsets/A/a?offset=0\": 429 Too "
                       "Many Requests: the service still limited the request rate after 2 "
                       "retries in "))
      << text;
  EXPECT_TRUE(
      text.ends_with("; lower ClientOptions::rate_limit.budget's rate or raise "
                     "ClientOptions::rate_limit.policy.max_retries"))
      << text;
  // The status text already begins with the code, so putting the code in front of it again would
  // give "429 429".
  EXPECT_EQ(text.find("429 429"), std::string::npos);
}

TEST_F(RetryTest, APauseBeyondTheTimeLimitIsNotWaited) {
  // 400 s is more than the default limit of 300 s in StartWith. The request has to fail without a
  // pause instead of sleeping into its own timeout.
  StartWith({tooMany({{"Retry-After", "400"}})});
  const Outcome outcome =
      client_->Post("zones/z./rrsets/A/a", nlohmann::ordered_json::object(), ResultTarget::None());
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(transport_->ServiceRequests().size(), 1u);
  EXPECT_TRUE(pauses_.empty());
  EXPECT_NE(outcome.error().message().find("the next pause of 400.0 s would pass the request's "
                                           "time limit of 300.0 s; raise "
                                           "TransportOptions::request_timeout"),
            std::string::npos)
      << outcome.error().message();
}

TEST_F(RetryTest, APauseBeyondTheTimeLimitFailsThisAndLaterRequestsAtOnce) {
  struct Case {
    std::string retry_after;
    std::string asked;
  };
  // The first value is cut to a day before it is compared and quoted. The date lies an hour ahead,
  // but the time left may read 3600 s or slightly less, so only its leading "3" is matched.
  const Case cases[] = {
      {"1000000000", "86400.0 s"},
      {httpDate(std::chrono::system_clock::now() + std::chrono::hours(1),
                "%a, %d %b %Y %H:%M:%S GMT"),
       "3"},
      {"200", "200.0 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.retry_after);
    StartWith({tooMany({{"Retry-After", c.retry_after}}), Answer(200, "{}")}, 6, seconds(30));
    const Outcome first = client_->Get("zones/z./rrsets/A/a", ResultTarget::None());
    ASSERT_FALSE(first.ok());
    EXPECT_NE(first.error().message().find("429 Too Many Requests: the service still limited the "
                                           "request rate after 0 retries in"),
              std::string::npos)
        << first.error().message();
    EXPECT_NE(first.error().message().find("would pass the request's time limit of 30.0 s; raise "
                                           "TransportOptions::request_timeout"),
              std::string::npos)
        << first.error().message();

    // The script would answer this request with 200. It fails because the pause asked for in the
    // first answer still runs, and the count of one service request below shows that it never
    // reached the transport.
    const Outcome later = client_->Get("zones/z./rrsets/A/b", ResultTarget::None());
    ASSERT_FALSE(later.ok());
    EXPECT_EQ(DeliveryOf(later.error()), Delivery::kNotSent);
    const std::string text = later.error().message();
    EXPECT_NE(text.find("request not sent: the service asked for a pause of " + c.asked),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("(429 Too Many Requests)"), std::string::npos) << text;
    EXPECT_TRUE(
        text.ends_with("which ends after the request's time limit of 30.0 s; raise "
                       "TransportOptions::request_timeout"))
        << text;
    EXPECT_EQ(transport_->ServiceRequests().size(), 1u);
    EXPECT_TRUE(pauses_.empty());
  }
}

TEST_F(RetryTest, APauseWithinTheTimeLimitHoldsEveryRequestUntilItEnds) {
  StartWith({tooMany({{"Retry-After", "2"}}), Answer(200, "{}")}, 6, seconds(30));
  EXPECT_TRUE(client_->Get("zones/z./rrsets/A/a", ResultTarget::None()).ok());
  // The pause is a little under 2 s if some real time passes between the answer and the wait,
  // hence the lower bound of 1900 ms.
  ASSERT_EQ(pauses_.size(), 1u);
  EXPECT_GT(pauses_[0], milliseconds(1900));
  EXPECT_LE(pauses_[0], seconds(2));
  // The sleeper did not really wait, so the pause is still running for the next request.
  EXPECT_TRUE(client_->Get("zones/z./rrsets/A/b", ResultTarget::None()).ok());
  ASSERT_EQ(pauses_.size(), 2u);
  EXPECT_GT(pauses_[1], milliseconds(1800));
}

// The grant's answers in turn (the last from then on); every other request is answered 200.
class GrantRetryTest : public ::testing::Test {
 protected:
  // Leaves grants_seen_ and pauses_ as they are, so a test that calls it for several cases must
  // reset both first. The list is captured by value because the transport uses it after this call
  // has returned, and it must not be empty.
  void StartWith(std::vector<base::Result<ResponsePtr>> grants) {
    ClientOptions options;
    options.transport = transport_ = std::make_shared<testing::FakeTransport>(
        [this, grants](const HTTPRequest& r) -> base::Result<ResponsePtr> {
          if (!testing::IsTokenRequest(r)) return Answer(200, "{}");
          std::lock_guard<std::mutex> lock(mutex_);
          return grants[std::min(grants_seen_++, grants.size() - 1)];
        });
    options.sleeper = [this](milliseconds d) {
      std::lock_guard<std::mutex> lock(mutex_);
      pauses_.push_back(d);
    };
    auto client = NewClient("alice", "pw", "https://api.test/", options);
    ASSERT_TRUE(client.ok());
    client_ = std::move(client).value();
  }

  std::shared_ptr<testing::FakeTransport> transport_;
  std::unique_ptr<Client> client_;
  std::mutex mutex_;
  size_t grants_seen_ = 0;
  std::vector<milliseconds> pauses_;
};

TEST_F(GrantRetryTest, ServerErrorsAndFailedConnectionsAreRetriedOnceForAllWaiting) {
  const base::Result<ResponsePtr> granted = Answer(200, R"({"access_token":"tok"})");
  const base::Result<ResponsePtr> refused =
      ClassifiedError("dial tcp 127.0.0.1:1: Connection refused", Delivery::kNotSent);
  struct Case {
    std::string name;
    std::vector<base::Result<ResponsePtr>> grants;
    size_t want_grants;
    bool want_ok;
  };
  // want_grants counts the grants of all eight threads together. In the last case a good grant is
  // next in the script, but the 400 is final, so it is not asked for and every thread fails.
  const Case cases[] = {
      {"503 twice", {Answer(503, ""), Answer(503, ""), granted}, 3, true},
      {"refused, then 500", {refused, Answer(500, ""), granted}, 3, true},
      {"a refusal is the answer", {Answer(400, R"({"error":"invalid_grant"})"), granted}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grants_seen_ = 0;
    pauses_.clear();
    StartWith(c.grants);
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&] {
        if (client_->Get("zones/z./rrsets/A/a", ResultTarget::None()).ok()) ++succeeded;
      });
    }
    for (auto& t : threads) t.join();
    // The threads have been joined, so the counters can be read without the lock. One pause comes
    // before each repeated grant: three grants make two pauses, not two for each thread.
    EXPECT_EQ(succeeded, c.want_ok ? 8 : 0);
    EXPECT_EQ(grants_seen_, c.want_grants);
    EXPECT_EQ(pauses_.size(), c.want_grants - 1);
  }
}

// No sleeper is set, so the client really waits here. Without Stop the request would be held for
// the 30 s the service asks for; the bound of 1 s includes the 200 ms before Stop is called.
TEST(RetryStopTest, StopEndsARetryAfterWaitAtOnce) {
  ClientOptions options;
  options.transport = std::make_shared<testing::FakeTransport>([](const HTTPRequest& r) {
    if (testing::IsTokenRequest(r)) return Answer(200, R"({"access_token":"tok"})");
    return tooMany({{"Retry-After", "30"}});
  });
  auto client = NewClient("alice", "pw", "https://api.test/", options);
  ASSERT_TRUE(client.ok());
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(200));
    (*client)->Stop();
  });
  const auto started = std::chrono::steady_clock::now();
  const Outcome outcome = (*client)->Get("zones/z./rrsets", ResultTarget::None());
  const auto took = std::chrono::steady_clock::now() - started;
  // The join has to come before the first ASSERT, because a failed one returns from the test, and
  // destroying a thread that is still joinable ends the whole process.
  stopper.join();
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(DeliveryOf(outcome.error()), Delivery::kNotSent);
  EXPECT_LT(took, seconds(1));
}

}  // namespace
}  // namespace ksvrsdk
