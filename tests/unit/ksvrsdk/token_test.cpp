#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fake_service.h"
#include "ksvrsdk/password/password.h"

namespace ksvrsdk {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::Answer;

TEST(TokenTest, ValidUntilShortlyBeforeItsExpiry) {
  const auto now = std::chrono::steady_clock::now();
  struct Case {
    seconds lifetime;
    milliseconds age;
    bool valid;
  };
  const Case cases[] = {
      {seconds(3600), seconds(3589), true},   {seconds(3600), seconds(3591), false},
      {seconds(5), milliseconds(3900), true}, {seconds(5), milliseconds(4100), false},
      {seconds(1), milliseconds(700), true},  {seconds(1), milliseconds(900), false},
  };
  for (const Case& c : cases) {
    password::Token token{.AccessToken = "a", .Expiry = now + c.lifetime, .Lifetime = c.lifetime};
    EXPECT_EQ(token.Valid(now + c.age), c.valid) << c.lifetime.count() << " " << c.age.count();
  }
  EXPECT_TRUE(password::Token{.AccessToken = "a"}.Valid(now + std::chrono::hours(1000)));
}

// A grant that takes `delay` and then fails, counting its calls.
class slowFailingSource : public password::TokenSource {
 public:
  explicit slowFailingSource(std::atomic<int>* calls) : calls_(calls) {}
  base::Result<password::Token> Token(Deadline) override {
    ++*calls_;
    std::this_thread::sleep_for(milliseconds(200));
    return base::Error("oauth2: cannot fetch token: connection refused");
  }

 private:
  std::atomic<int>* calls_;
};

TEST(ReuseTokenSourceTest, AFailedGrantIsTheAnswerForEveryoneWaitingAndRightAfter) {
  std::atomic<int> calls{0};
  auto tokens = password::NewReuseTokenSource(std::make_unique<slowFailingSource>(&calls));
  std::atomic<int> failed{0};
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> waiters;
  for (int i = 0; i < 8; ++i) {
    waiters.emplace_back([&] {
      auto token = tokens->Token(kNoDeadline);
      if (!token.ok() && token.error().message().ends_with("connection refused")) ++failed;
    });
  }
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(failed, 8);
  EXPECT_EQ(calls, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(600));
  EXPECT_FALSE(tokens->Token(kNoDeadline).ok());
  EXPECT_EQ(calls, 1);
}

class RevokedTokenTest : public testing::FakeServiceTest {};

TEST_F(RevokedTokenTest, A401GetsOneNewGrantAndOneResend) {
  struct Case {
    std::string refused;  // the token the service answers 401 to ("*": every token)
    size_t want_requests;
    bool ok;
  };
  const Case cases[] = {{"tok-1", 2, true}, {"*", 2, false}, {"none", 1, true}};
  for (const Case& c : cases) {
    std::atomic<int> grants{0};
    transport_ = std::make_shared<testing::FakeTransport>([&](const HTTPRequest& r) {
      if (testing::IsTokenRequest(r)) {
        return Answer(200, fmt::format(R"({{"access_token":"tok-{}"}})", ++grants));
      }
      const std::string bearer = HeaderValue(r.headers, "Authorization");
      if (c.refused == "*" || bearer == "Bearer " + c.refused) {
        return Answer(401, R"({"errorCode":60001,"errorMessage":"invalid_token"})");
      }
      return Answer(200, "{}");
    });
    ClientOptions options;
    options.transport = transport_;
    auto client = NewClient("alice", "pw", "https://api.test/", options);
    ASSERT_TRUE(client.ok());
    const Outcome outcome = (*client)->Post("zones/z./rrsets/A/a", nlohmann::ordered_json::object(),
                                            ResultTarget::None());
    EXPECT_EQ(outcome.ok(), c.ok) << c.refused;
    EXPECT_EQ(transport_->ServiceRequests().size(), c.want_requests) << c.refused;
    EXPECT_EQ(grants, static_cast<int>(c.want_requests)) << c.refused;
  }
}

TEST_F(RevokedTokenTest, EchoedTokensAndPasswordsAreMaskedInTheLog) {
  token_answer_ = R"({"access_token":"tok-echoed-1","refresh_token":"refresh-echoed-2"})";
  Start([](const HTTPRequest& r) {
    const std::string bearer = HeaderValue(r.headers, "Authorization");
    return Answer(200, "{}", {{"X-Echo", bearer + " refresh-echoed-2 s3cr3t-pw"}});
  });
  CaptureLogs();
  EXPECT_TRUE(client_->Get("zones/z./rrsets", ResultTarget::None()).ok());
  ASSERT_FALSE(logs_.empty());
  bool echoed = false;
  for (const std::string& line : logs_) {
    EXPECT_EQ(line.find("tok-echoed-1"), std::string::npos) << line;
    EXPECT_EQ(line.find("refresh-echoed-2"), std::string::npos) << line;
    EXPECT_EQ(line.find("s3cr3t-pw"), std::string::npos) << line;
    echoed = echoed || line.find("X-Echo:[Bearer REDACTED REDACTED REDACTED]") != std::string::npos;
  }
  EXPECT_TRUE(echoed);
}

}  // namespace
}  // namespace ksvrsdk
