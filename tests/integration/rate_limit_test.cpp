/*
 * Puts the client under rate limits, revoked or short-lived tokens and a host that does not
 * answer, and judges it by what the other side saw. An emulator is steered through its admin
 * paths, which inject faults, set a limit, drop tokens and hand back the request log, the store
 * and counters. Pauses are either recorded by a substitute sleeper, which lets a test check their
 * length without waiting, or really slept where timing and concurrency matter. The last test needs
 * no emulator, only a loopback port that takes no more connections.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ksvrsdk/ksvrsdk.h"
#include "support/emulator.h"

namespace ksvrsdk {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

constexpr const char* kRateUser = "alice";
constexpr const char* kRatePassword = "pw-rate";

class RateLimitTest : public ::testing::Test {
 protected:
  // Keeps an emulator that already exists, so a test can build one with other flags first, and a
  // second call replaces only the client.
  void StartClient(bool real_pauses, int max_retries = 6) {
    if (!emu_)
      emu_ = std::make_unique<testsupport::Emulator>(
          std::vector<std::string>{"--user", std::string(kRateUser) + ":" + kRatePassword});
    ASSERT_TRUE(emu_->ok());
    ClientOptions options;
    options.rate_limit.policy.max_retries = max_retries;
    if (!real_pauses) {
      // Notes the pause and returns at once, so a test can add up seconds of waiting without
      // spending them. The lock covers calls from several threads of the client.
      options.sleeper = [this](milliseconds d) {
        std::lock_guard<std::mutex> lock(mutex_);
        pauses_.push_back(d);
      };
    }
    auto client = NewClient(kRateUser, kRatePassword, emu_->BaseURL(), options);
    ASSERT_TRUE(client.ok()) << client.error().message();
    client_ = std::move(client).value();
  }

  // Keeps the order of the log, which callers rely on to tell the first attempt from its retry.
  // The path must match in full, prefix included.
  std::vector<json> Logged(const std::string& path) const {
    std::vector<json> out;
    for (const auto& entry : emu_->Admin("GET", "/__admin/requests")) {
      if (entry.value("path", "") == path) out.push_back(entry);
    }
    return out;
  }

  // Writes to the store through the admin path, so the client and its retries take no part in the
  // setup.
  void PutRRSet(const std::string& name) {
    emu_->Admin("POST", "/__admin/store/rrsets",
                {{"zone", "zone1."},
                 {"ownerName", name + ".zone1."},
                 {"rrtype", "A"},
                 {"ttl", 300},
                 {"rdata", {"10.0.0.1"}}});
  }

  std::unique_ptr<testsupport::Emulator> emu_;
  std::unique_ptr<Client> client_;
  std::mutex mutex_;
  std::vector<milliseconds> pauses_;
};

// Formats a Retry-After date in GMT. The clock is cut to whole seconds, so inSeconds(3) names a
// moment between 2 and 3 seconds away.
std::string inSeconds(int seconds) {
  const std::time_t t = std::time(nullptr) + seconds;
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

TEST_F(RateLimitTest, EachMethodIsCarriedOutOnceAfterA429) {
  struct Case {
    std::string method;
    json headers;
    milliseconds shortest, longest;
  };
  // The bounds are for the total pause. The POST date is fixed here, before the GET case runs, and
  // is already up to a second short, hence the wide range from 1000 to 3000 ms. PUT gets no header
  // and so shows the client's own first backoff.
  const Case cases[] = {
      {"GET", {{"Retry-After", "1"}}, milliseconds(1000), milliseconds(1000)},
      {"POST", {{"Retry-After", inSeconds(3)}}, milliseconds(1000), milliseconds(3000)},
      {"PUT", json::object(), milliseconds(250), milliseconds(500)},
      {"DELETE", {{"Retry-After", "2"}}, milliseconds(2000), milliseconds(2000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    StartClient(false);
    // Clears what the case before left behind, or the counts below would mix cases. It has to
    // follow StartClient, which creates the emulator on the first pass.
    emu_->Admin("POST", "/__admin/reset");
    pauses_.clear();
    // POST creates the record set itself; the other methods need one to work on.
    if (c.method != "POST") PutRRSet("app");
    const std::string path = "zones/zone1./rrsets/A/app";
    // No count is given here: the check for two logged requests relies on the fault being spent
    // after one answer.
    emu_->Admin("POST", "/__admin/faults",
                {{"method", c.method},
                 {"path", "/v1/" + path},
                 {"status", 429},
                 {"body", R"({"errorCode":429,"errorMessage":"Too many requests"})"},
                 {"headers", c.headers}});
    const Payload body = c.method == "POST" || c.method == "PUT"
                             ? Payload(nlohmann::ordered_json{{"ttl", 60}, {"rdata", {"10.0.0.2"}}})
                             : Payload();
    const Outcome outcome = client_->Do(c.method, path, body, ResultTarget::None());
    EXPECT_TRUE(outcome.ok()) << outcome.error().message();

    const auto logged = Logged("/v1/" + path);
    // One refused attempt and one retry; a third entry would mean the change was sent again after
    // it had succeeded.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0]["status"], 429);
    EXPECT_EQ(logged[1]["method"], c.method);
    EXPECT_LT(logged[1]["status"].get<int>(), 300);
    milliseconds paused{0};
    // Summed, so that a wait split into several sleeps is judged like a single one.
    for (milliseconds d : pauses_) paused += d;
    EXPECT_GE(paused, c.shortest);
    EXPECT_LE(paused, c.longest);
    const json rrsets = emu_->Admin("GET", "/__admin/store")["rrsets"];
    EXPECT_EQ(rrsets.size(), c.method == "DELETE" ? 0u : 1u);
  }
}

TEST_F(RateLimitTest, RetriesThatRunOutEndInOneClearError) {
  // The fault below lasts for 10 answers, more than 3 retries can use up, so the client has to
  // give up.
  StartClient(false, 3);
  PutRRSet("app");
  emu_->Admin("POST", "/__admin/faults",
              {{"path", "/v1/zones/zone1./rrsets/A/app"},
               {"count", 10},
               {"status", 429},
               {"body", R"({"errorCode":429,"errorMessage":"Too many requests"})"}});
  const Outcome outcome = client_->Get("zones/zone1./rrsets/A/app", ResultTarget::None());
  ASSERT_FALSE(outcome.ok());
  // The first attempt plus 3 retries.
  EXPECT_EQ(Logged("/v1/zones/zone1./rrsets/A/app").size(), 4u);
  const std::string text = outcome.error().message();
  EXPECT_NE(text.find(": 429 Too Many Requests: the service still limited the request rate "
                      "after 3 retries"),
            std::string::npos)
      << text;
  // The status line and the body both carry 429, and the message may not print the two side by
  // side.
  EXPECT_EQ(text.find("429 429"), std::string::npos) << text;
}

TEST_F(RateLimitTest, ConcurrentReadsStayWithinTheServiceLimitWithoutErrors) {
  constexpr int kPerSecond = 50;
  constexpr int kBurst = 20;
  StartClient(true);
  for (int i = 0; i < 20; ++i) PutRRSet(fmt::format("h{:02}", i));
  // Empties the log so that the counts below cover the readers' run.
  emu_->Admin("DELETE", "/__admin/requests");
  emu_->Admin("PUT", "/__admin/ratelimit",
              {{"requests_per_second", kPerSecond}, {"burst", kBurst}, {"retry_after", "1"}});
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 10; ++w) {
    workers.emplace_back([&, w] {
      for (int i = 0; i < 20; ++i) {
        // Staggers the workers over the names: worker 3 starts at h03, reaches h19 and goes on
        // with h00 to h02.
        const Outcome outcome =
            client_->Get(fmt::format("zones/zone1./rrsets/A/h{:02}?offset=0", (w + i) % 20),
                         ResultTarget::None());
        if (!outcome.ok()) {
          ++failures;
          ADD_FAILURE() << outcome.error().message();
        }
      }
    });
  }
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(failures, 0);
  std::map<int64_t, int> per_second;
  int answered = 0;
  for (const auto& entry : emu_->Admin("GET", "/__admin/requests")) {
    // Groups by whole seconds, so 12345 ms falls in second 12. Refused requests count here too,
    // which bounds what the client sent and not just what was answered.
    ++per_second[entry["time_ms"].get<int64_t>() / 1000];
    // Refusals and token grants are no answers to a read, which leaves 10 workers times 20 reads.
    if (entry["status"] != 429 && entry["path"] != "//v1/authorization/token") ++answered;
  }
  EXPECT_EQ(answered, 200);
  for (const auto& [second, count] : per_second) {
    EXPECT_LE(count, kPerSecond + kBurst) << "second " << second;
  }
}

TEST_F(RateLimitTest, TokensRevokedMidRunAreReplacedWithoutFailures) {
  StartClient(true);
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 8; ++w) {
    workers.emplace_back([&, w] {
      for (int i = 0; i < 10; ++i) {
        // Worker 0 revokes the tokens in its sixth round, while other workers may have requests
        // under way.
        if (w == 0 && i == 5) emu_->Admin("DELETE", "/__admin/tokens");
        const Outcome created = client_->Post(
            fmt::format("zones/zone1./rrsets/A/w{}-{}", w, i),
            nlohmann::ordered_json{{"ttl", 60}, {"rdata", {"10.0.0.1"}}}, ResultTarget::None());
        if (!created.ok()) {
          ++failures;
          ADD_FAILURE() << created.error().message();
        }
      }
    });
  }
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(failures, 0);
  // Names are unique per worker and round, so 8 times 10 creations must leave 80 record sets; a
  // lost one would show.
  EXPECT_EQ(emu_->Admin("GET", "/__admin/store")["rrsets"].size(), 80u);
  const int grants = emu_->Admin("GET", "/__admin/stats")["token_grants"].get<int>();
  // The first grant and the one after the revocation are needed and one more is tolerated; a grant
  // for each of the 8 workers would break the upper bound.
  EXPECT_GE(grants, 2);
  EXPECT_LE(grants, 3);
}

TEST_F(RateLimitTest, ShortLivedTokensAreSharedNotGrantedPerRequest) {
  // Has to come before StartClient, which would otherwise make an emulator without the short
  // lifetime.
  emu_ = std::make_unique<testsupport::Emulator>(std::vector<std::string>{
      "--user", std::string(kRateUser) + ":" + kRatePassword, "--token-lifetime", "2"});
  StartClient(true);
  const auto started = std::chrono::steady_clock::now();
  int requests = 0;
  while (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(3500)) {
    // The test stores no record sets, so it asks for a response rather than for ok().
    EXPECT_TRUE(client_->Get("zones/zone1./rrsets/ANY?offset=0", ResultTarget::None()).response);
    ++requests;
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_GT(requests, 50);
  // One grant per token lifetime (renewed a fifth of it early): 3 within 3.5 s.
  EXPECT_LE(emu_->Admin("GET", "/__admin/stats")["token_grants"].get<int>(), 3);
}

// A loopback port whose listen queue is full, so that a connection attempt hangs as towards an
// unreachable host.
class fullListener {
 public:
  // Binding without a port lets the kernel pick one, which getsockname then writes into the
  // address that the fillers connect to. Nothing accepts, so their connections stay in the queue.
  fullListener() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    listen(listener_, 0);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    for (int i = 0; i < 2; ++i) {
      // Non-blocking, because a connect that finds the queue full would otherwise hang the
      // constructor. The descriptors stay open until the destructor to hold their places.
      const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(filler, reinterpret_cast<sockaddr*>(&address), length);
      fillers_.push_back(filler);
    }
  }
  ~fullListener() {
    for (int fd : fillers_) close(fd);
    close(listener_);
  }
  int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

TEST(UnreachableServiceTest, ManyOperationsFailTogetherAfterOneGrantsRetries) {
  fullListener unreachable;
  ClientOptions options;
  options.transport_options.connect_timeout = std::chrono::seconds(1);
  options.rate_limit.policy.max_retries = 2;
  auto client = NewClient(kRateUser, kRatePassword,
                          fmt::format("http://127.0.0.1:{}/", unreachable.port()), options);
  // Creating the client succeeds though nothing can connect, so the failure is left to the
  // operations.
  ASSERT_TRUE(client.ok());
  const auto started = std::chrono::steady_clock::now();
  std::atomic<int> failed{0};
  std::vector<std::thread> operations;
  for (int w = 0; w < 10; ++w) {
    operations.emplace_back([&, w] {
      for (int i = 0; i < 10; ++i) {
        const Outcome outcome = (*client)->Get(
            fmt::format("zones/zone1./rrsets/A/h{}-{}?offset=0", w, i), ResultTarget::None());
        if (!outcome.ok()) ++failed;
      }
    });
  }
  for (auto& operation : operations) operation.join();
  // If each operation ran through its own timeouts, the ten in a row on one thread would need 30 s
  // or more. The limit below is 3 times 1 s plus 0.5 and 1 s of pauses, with 1 s to spare.
  EXPECT_EQ(failed, 100);
  // Three connection attempts of one grant and two pauses of at most 0.5 and 1 s.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(5500));
}

}  // namespace
}  // namespace ksvrsdk
