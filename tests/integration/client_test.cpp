/*
 * Runs the client over real HTTP against an emulator of the service and compares what the client
 * reports with what the emulator logged and stored. A test calls Start or StartWith first, since
 * these create the emulator, the recording transport and the client that the other helpers use. It
 * then shapes the answers through the emulator's admin paths, with faults, asynchronous tasks or
 * stored record sets, and makes client calls. Pauses are normally counted instead of waited, and
 * log lines are collected under a mutex because client calls may come from several threads.
 * TearDown searches those lines for secrets, so every test is also a test of the logging.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "base/log.h"
#include "ksvrsdk/ksvrsdk.h"
#include "support/emulator.h"

namespace ksvrsdk {
namespace {

using nlohmann::json;

constexpr const char* kUser = "alice";
// TearDown fails on any log line that holds this text, so it must be a string that no log line
// holds for another reason.
constexpr const char* kPassword = "pw-Zq81-secret";

// The HTTP transport with a record of the Authorization values it sent and an optional hook
// that runs after each answer.
class RecordingTransport : public Transport {
 public:
  explicit RecordingTransport(TransportOptions bounds) : inner_(NewHTTPTransport(bounds)) {}

  base::Result<ResponsePtr> RoundTrip(const HTTPRequest& request) override {
    // Grants are told apart by their URL and kept out of both the record and the hook, so
    // bearers() holds one entry per request to the API itself.
    const bool grant = request.url.find("/authorization/token") != std::string::npos;
    {
      // The lock covers the record alone. Held across the round trip, it would make concurrent
      // requests run one after another.
      std::lock_guard<std::mutex> lock(mutex_);
      // Recorded before sending, so a request that ends without an answer counts too.
      if (!grant) bearers_.push_back(HeaderValue(request.headers, "Authorization"));
    }
    auto answer = inner_->RoundTrip(request);
    // Runs on the requesting thread before the caller sees the answer, and also when the round
    // trip failed. A hook can thus change the emulator's state between two pages of one listing.
    if (!grant && after) after(request);
    return answer;
  }
  void Interrupt() override { inner_->Interrupt(); }
  // Returns a copy, so the caller can walk it while other threads still send.
  std::vector<std::string> bearers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bearers_;
  }
  // Read without the lock, so set it while no request is running.
  std::function<void(const HTTPRequest&)> after;

 private:
  std::shared_ptr<Transport> inner_;
  mutable std::mutex mutex_;
  std::vector<std::string> bearers_;
};

class ClientIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink may be called from any thread that uses the client, hence the lock around logs_.
    base::SetLogSink([this](std::string_view line) {
      std::lock_guard<std::mutex> lock(mutex_);
      logs_.emplace_back(line);
    });
  }

  // Every test checks that no log line shows the password or an access token.
  void TearDown() override {
    // Removed before anything else: the sink captures this fixture, and logs_ and mutex_ are
    // destroyed before client_, so a line logged later would reach dead members. It also lets the
    // loop below read logs_ without the lock.
    base::SetLogSink({});
    std::set<std::string> tokens;
    // Null when the test did not start a client.
    if (transport_) {
      for (const auto& b : transport_->bearers()) {
        // "Bearer " is 7 characters long. A value with nothing after it is skipped, because an
        // empty token would be found in every line and fail them all.
        if (b.rfind("Bearer ", 0) == 0 && b.size() > 7) tokens.insert(b.substr(7));
      }
    }
    for (const auto& line : logs_) {
      EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
      EXPECT_EQ(line.find("Authorization"), std::string::npos) << line;
      for (const auto& t : tokens) EXPECT_EQ(line.find(t), std::string::npos) << line;
    }
  }

  // Tests fill this with designated initializers, which must follow the order of the fields.
  struct Settings {
    std::vector<std::string> args;
    // What the client signs in with. The emulator is started with kPassword regardless, so another
    // value here makes the grant fail.
    std::string password = kPassword;
    TransportOptions bounds;
    bool real_pauses = false;  // else pauses are counted, not waited
    std::string base_path;     // put between the emulator's base URL and "v1/"
  };

  void Start(std::vector<std::string> args = {}, std::string password = kPassword) {
    StartWith(Settings{.args = std::move(args), .password = std::move(password)});
  }

  // May be called again within a test, as the table tests do; emulator, transport and client are
  // then replaced. It returns void because ASSERT_TRUE leaves a function with a bare return.
  void StartWith(Settings settings) {
    // Put in front, so the test's own arguments come after the user.
    settings.args.insert(settings.args.begin(), {"--user", std::string(kUser) + ":" + kPassword});
    emu_ = std::make_unique<testsupport::Emulator>(settings.args);
    ASSERT_TRUE(emu_->ok());
    transport_ = std::make_shared<RecordingTransport>(settings.bounds);
    ClientOptions options;
    options.transport = transport_;
    if (!settings.real_pauses) {
      // Stands in for the wait between task reads and between listing retries. Both are expected
      // to be 5 s, so a changed pause fails here while the tests still run at once.
      options.sleeper = [this](std::chrono::milliseconds d) {
        EXPECT_EQ(d, std::chrono::seconds(5));
        ++pauses_;
      };
    }
    auto client =
        NewClient(kUser, settings.password, emu_->BaseURL() + settings.base_path, options);
    ASSERT_TRUE(client.ok()) << client.error().message();
    client_ = std::move(client).value();
  }

  // Counted by the emulator, so it does not depend on the transport's own way of recognizing a
  // grant.
  int Grants() const { return emu_->Admin("GET", "/__admin/stats")["token_grants"].get<int>(); }

  // The requests of the service's request log with `method` whose path starts with `prefix`.
  std::vector<json> Logged(const std::string& method, const std::string& prefix) const {
    std::vector<json> out;
    for (const auto& entry : emu_->Admin("GET", "/__admin/requests")) {
      const std::string path = entry.value("path", "");
      // rfind with position 0 matches only at the start, which makes it a prefix test. The query
      // is a separate member of the entry and is not part of the path.
      if (entry.value("method", "") == method && path.rfind(prefix, 0) == 0) out.push_back(entry);
    }
    return out;
  }

  // A fault applies to the next "count" matching requests. What is left over stays in force until
  // the faults are deleted, so tests that set a spare count delete them.
  void Fault(json fault) { emu_->Admin("POST", "/__admin/faults", fault); }

  // Writes straight into the emulator's store, so the sets cost no client request. Names are
  // padded to three digits, such as "h007.zone1.".
  void PutRRSets(int count, const std::string& zone = "zone1.") {
    for (int i = 0; i < count; ++i) {
      emu_->Admin("POST", "/__admin/store/rrsets",
                  {{"zone", zone},
                   {"ownerName", fmt::format("h{:03}.{}", i, zone)},
                   {"rrtype", "A"},
                   {"ttl", 300},
                   {"rdata", {"10.0.0.1"}}});
    }
  }

  // The URL as the client's error messages show it, for comparing whole texts.
  std::string URLOf(const std::string& path) const {
    return fmt::format("http://127.0.0.1:{}/v1/{}", emu_->port(), path);
  }

  // Searches all lines since SetUp; they are not cleared between the cases of a table test.
  bool Logs(std::string_view needle) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& line : logs_) {
      if (line.find(needle) != std::string::npos) return true;
    }
    return false;
  }

  // Members are destroyed in reverse order, so the client goes first, then the transport, and the
  // emulator they talk to last.
  std::unique_ptr<testsupport::Emulator> emu_;
  std::shared_ptr<RecordingTransport> transport_;
  std::unique_ptr<Client> client_;
  std::atomic<int> pauses_{0};
  // Set by the test's thread and polled by the stopper thread, so it has to be atomic.
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::vector<std::string> logs_;
  const RRSetKey app_{"zone1.", "A", "app"};
  const RRSet rrset_{"app", "A", 300, std::vector<std::string>{"1.2.3.4"}, nullptr};
};

TEST_F(ClientIntegrationTest, OneGrantSharedByManyRequestsAndThreads) {
  Start();
  // Signs in before the threads start, so they all find a token already there.
  ASSERT_TRUE(client_->RRSets.Create(app_, rrset_).ok());
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < 10; ++i) {
        const Listing<RRSet> listing = client_->RRSets.Select(app_);
        EXPECT_TRUE(listing.status.ok()) << listing.status.error().message();
        EXPECT_EQ(listing.items.size(), 1u);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(Grants(), 1);
  const auto bearers = transport_->bearers();
  // One Create and 6 * 10 Selects, each of a single page, make 61 requests.
  ASSERT_EQ(bearers.size(), 61u);
  for (const auto& b : bearers) EXPECT_EQ(b, bearers.front());
  EXPECT_EQ(bearers.front().rfind("Bearer ", 0), 0u);
  // The token path is appended with its own leading slash to a base URL that already ends in one,
  // and the doubled slash goes out unchanged. API paths have a single slash.
  const auto grants = Logged("POST", "//v1/authorization/token");
  ASSERT_EQ(grants.size(), 1u);
  // The emulator masks the password in its log, and below it keeps only the scheme of the
  // Authorization header. The tokens themselves are therefore compared through the transport's
  // record.
  EXPECT_EQ(grants[0]["body"], "client_id=&grant_type=password&password=REDACTED&username=alice");
  for (const auto& entry : Logged("GET", "/v1/zones/")) {
    EXPECT_EQ(entry["headers"]["Authorization"], "Bearer");
    EXPECT_EQ(entry["headers"]["User-Agent"], "ksvrsdk/0.1");
    EXPECT_EQ(entry["status"], 200);
  }
}

TEST_F(ClientIntegrationTest, NewGrantOnceTheTokenNearsItsExpiry) {
  // A 2-s token is renewed a fifth of its lifetime early: after 1.6 s.
  Start({"--token-lifetime", "2"});
  // Nothing is stored, so each Select ends in a "not found" error. The request still needs a
  // token, which is all this test looks at.
  EXPECT_EQ(
      client_->RRSets.Select(app_).status.error().As<ErrorResponseList>()->Responses[0].ErrorCode,
      70002);
  EXPECT_FALSE(client_->RRSets.Select(app_).status.ok());
  EXPECT_EQ(Grants(), 1);
  // 1.7 s lies past the renewal point of 1.6 s but short of the full 2 s, so the second grant
  // comes from the early renewal and not from an expired token.
  std::this_thread::sleep_for(std::chrono::milliseconds(1700));
  EXPECT_FALSE(client_->RRSets.Select(app_).status.ok());
  EXPECT_EQ(Grants(), 2);
  const auto bearers = transport_->bearers();
  // One request per Select: the first two share a token and the third carries the new one.
  ASSERT_EQ(bearers.size(), 3u);
  EXPECT_EQ(bearers[0], bearers[1]);
  EXPECT_NE(bearers[1], bearers[2]);
}

TEST_F(ClientIntegrationTest, FailedGrantIsATransportError) {
  // The wrong password contains kPassword, so the searches for kPassword below and in TearDown
  // would find it as well.
  Start({}, "wrong-" + std::string(kPassword));
  const Outcome outcome = client_->RRSets.Create(app_, rrset_);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.response, nullptr);
  const std::string text = outcome.error().message();
  // The error names the request that was asked for, not the grant that failed. "Post" with small
  // letters marks a request that got no answer; errors built from an answer begin with "POST".
  EXPECT_EQ(text.rfind("Post \"" + URLOf("zones/zone1./rrsets/A/app") +
                           "\": oauth2: cannot fetch token: 401 Unauthorized (invalid_grant",
                       0),
            0u)
      << text;
  EXPECT_EQ(text.find(kPassword), std::string::npos);
  // The change itself was not sent without a token.
  EXPECT_TRUE(Logged("POST", "/v1/zones/").empty());
}

TEST_F(ClientIntegrationTest, AsyncTasks) {
  // "polls" and "final" configure the emulator's task; "polled" and "pauses" are the task reads
  // and waits expected of the client.
  struct Case {
    int polls;
    std::string final;
    size_t polled;
    int pauses;
    bool ok;
  };
  // With two polls before "COMPLETE" the client reads, pauses, reads, pauses and reads the end: 3
  // reads, 2 pauses. A task that stays "IN_PROCESS" is given up after 5 reads, each followed by a
  // pause. "ERROR" ends it at the first read.
  const Case cases[] = {
      {2, "COMPLETE", 3, 2, true},
      {0, "IN_PROCESS", 5, 5, false},
      {0, "ERROR", 1, 0, false},
  };
  Start();
  for (const auto& c : cases) {
    // Empties the request log, so the counts below belong to this case alone.
    emu_->Admin("DELETE", "/__admin/requests");
    emu_->Admin("PUT", "/__admin/async",
                {{"enabled", true}, {"polls", c.polls}, {"final", c.final}});
    pauses_ = 0;
    const Outcome outcome = client_->RRSets.Create(app_, rrset_);
    EXPECT_EQ(outcome.ok(), c.ok) << c.final;
    std::vector<json> polls;
    for (const auto& entry : Logged("GET", "/v1/tasks/")) {
      // The fetch of the finished task's result also lies under /v1/tasks/ and is not a poll.
      if (entry["path"].get<std::string>().find("/result") == std::string::npos)
        polls.push_back(entry);
    }
    EXPECT_EQ(polls.size(), c.polled) << c.final;
    EXPECT_EQ(pauses_, c.pauses) << c.final;
    if (c.final == "COMPLETE") {
      // The status of the change comes from the task's result and replaces the 202 that announced
      // the task.
      EXPECT_EQ(outcome.response->status_code, 201);
      EXPECT_EQ(Logged("GET", "/v1/tasks/").back()["path"].get<std::string>().ends_with("/result"),
                true);
    } else if (c.final == "IN_PROCESS") {
      // Giving up leaves the 202 as the last answer. The task may still finish, so whether the
      // change was made is unknown.
      EXPECT_EQ(outcome.response->status_code, 202);
      EXPECT_TRUE(OutcomeUnknown(outcome.error()));
    } else {
      EXPECT_EQ(outcome.response, nullptr);
      EXPECT_EQ(outcome.error().message().rfind(
                    "POST " + URLOf("zones/zone1./rrsets/A/app") + ": 202 Accepted: task ", 0),
                0u)
          << outcome.error().message();
      EXPECT_NE(outcome.error().message().find("ERROR"), std::string::npos);
      // A task that ended in "ERROR" is a definite failure, unlike one that was given up.
      EXPECT_FALSE(OutcomeUnknown(outcome.error()));
    }
    EXPECT_TRUE(Logs("[DEBUG] Received Async Task "));
    EXPECT_TRUE(Logs("Retry: 0 Status Code: "));
    // A task that ends in "ERROR" changed nothing.
    EXPECT_EQ(emu_->Admin("GET", "/__admin/store")["rrsets"].size(), c.final == "ERROR" ? 0u : 1u);
    // The set is stored even while its task stays "IN_PROCESS". Left there, it would make the next
    // case's Create a duplicate.
    if (c.final != "ERROR") emu_->Admin("DELETE", "/__admin/store/rrsets/zone1./A/app");
  }
}

TEST_F(ClientIntegrationTest, ErrorAnswers) {
  Start();
  const Listing<RRSet> missing = client_->RRSets.Select(app_);
  ASSERT_FALSE(missing.status.ok());
  const auto* list = missing.status.error().As<ErrorResponseList>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Responses.at(0).ErrorCode, 70002);
  EXPECT_EQ(missing.status.error().message(), "GET " + URLOf("zones/zone1./rrsets/A/app?offset=0") +
                                                  ": 404 70002 " + list->Responses[0].ErrorMessage);

  ASSERT_TRUE(client_->RRSets.Create(app_, rrset_).ok());
  // The same set again: the service refuses a duplicate with 400 and code 2111.
  const Outcome twice = client_->RRSets.Create(app_, rrset_);
  ASSERT_NE(twice.error().As<ErrorResponseList>(), nullptr);
  EXPECT_EQ(twice.error().As<ErrorResponseList>()->Responses[0].ErrorCode, 2111);
  EXPECT_EQ(twice.response->status_code, 400);

  struct Case {
    int status;
    std::string body;
    std::string text;
    bool unknown;  // a server error says nothing of whether the change was made
  };
  const std::string put = "PUT " + URLOf("zones/zone1./rrsets/A/app") + ": ";
  // An error body may be a single object or an array of them. A body that is neither is quoted
  // with escapes: the real newline after "</b>" in the body appears as a backslash and an "n" in
  // the expected raw string.
  const Case cases[] = {
      {400, R"({"errorCode":1,"errorMessage":"x"})", put + "400 1 x", false},
      {404, R"([{"errorCode":70002,"errorMessage":"m"}])", put + "404 70002 m", false},
      {500, "",
       put +
           R"(Response had non-successful Status: "500 Internal Server Error", but could not extract any errors from Body: "")",
       true},
      {503, "<b>down</b>\n",
       put +
           R"(Response had non-successful Status: "503 Service Unavailable", but could not extract any errors from Body: "<b>down</b>\n")",
       true},
  };
  for (const auto& c : cases) {
    // The fault covers one request, so a PUT sent again after a 5xx would succeed. The failed
    // outcome below thus also shows that it was not repeated.
    Fault({{"method", "PUT"},
           {"path", "/v1/zones/"},
           {"count", 1},
           {"status", c.status},
           {"body", c.body}});
    const Outcome outcome = client_->RRSets.Update(app_, rrset_);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().message(), c.text);
    EXPECT_EQ(OutcomeUnknown(outcome.error()), c.unknown) << c.text;
    EXPECT_EQ(outcome.response->status_code, c.status);
  }
}

TEST_F(ClientIntegrationTest, ListingPagesAndRetries) {
  Start();
  PutRRSets(250);
  const RRSetKey zone{"zone1.", "", ""};
  struct Case {
    const char* name;
    int faults;  // server errors injected before the listing
    size_t requests;
    int pauses;
    size_t items;
    bool ok;
  };
  // 250 sets in pages of 100 take 3 requests. Four errors add 4 requests and 4 pauses, hence 7.
  // The fifth error ends the listing at once, without a pause after it: 5 requests, 4 pauses.
  const Case cases[] = {
      {"three pages", 0, 3, 0, 250, true},
      {"four server errors tolerated", 4, 7, 4, 250, true},
      {"the fifth ends it", 5, 5, 4, 0, false},
  };
  for (const auto& c : cases) {
    emu_->Admin("DELETE", "/__admin/requests");
    if (c.faults > 0) {
      Fault({{"method", "GET"},
             {"path", "/v1/zones/zone1./rrsets"},
             {"count", c.faults},
             {"status", 503}});
    }
    pauses_ = 0;
    const Listing<RRSet> listing = client_->RRSets.Select(zone);
    EXPECT_EQ(listing.status.ok(), c.ok) << c.name;
    EXPECT_EQ(listing.items.size(), c.items) << c.name;
    EXPECT_EQ(pauses_, c.pauses) << c.name;
    const auto requests = Logged("GET", "/v1/zones/");
    EXPECT_EQ(requests.size(), c.requests) << c.name;
    if (c.ok) {
      std::vector<std::string> offsets;
      for (const auto& r : requests) {
        // A failed attempt is logged with the same offset as its repeat, so only answered pages
        // are compared.
        if (r["status"] == 200) offsets.push_back(r["query"]);
      }
      EXPECT_EQ(offsets, (std::vector<std::string>{"offset=0", "offset=100", "offset=200"}))
          << c.name;
    }
  }
  EXPECT_TRUE(Logs("ResultInfo: {TotalCount:250 Offset:200 ReturnedCount:50}\n"));
}

TEST_F(ClientIntegrationTest, ListingEndsAtOnceOnNotFoundWithThePartialList) {
  Start();
  PutRRSets(150);
  int pages = 0;
  // Sets the fault once the first page has been answered, so the second page is the one that gets
  // the 404. The hook holds a reference to a local variable, so no request may outlive this test.
  transport_->after = [&](const HTTPRequest&) {
    if (++pages == 1) {
      Fault({{"method", "GET"},
             {"path", "/v1/zones/"},
             {"count", 1},
             {"status", 404},
             {"body", R"([{"errorCode":70002,"errorMessage":"gone"}])"}});
    }
  };
  const Listing<RRSet> listing = client_->RRSets.Select({"zone1.", "", ""});
  ASSERT_FALSE(listing.status.ok());
  // The first page's sets are kept although the listing failed.
  EXPECT_EQ(listing.items.size(), 100u);
  EXPECT_EQ(pages, 2);
  // Unlike a 503, a 404 is not retried: two requests, no pause.
  EXPECT_EQ(pauses_, 0);
  // With no type in the key, the path asks for "ANY".
  EXPECT_EQ(listing.status.error().message(),
            "GET " + URLOf("zones/zone1./rrsets/ANY?offset=100") + ": 404 70002 gone");
}

TEST_F(ClientIntegrationTest, TaskListing) {
  Start();
  // Each change now creates a task that is complete at its first read, so the Create and the
  // Update below leave two tasks to list.
  emu_->Admin("PUT", "/__admin/async", {{"enabled", true}, {"polls", 0}, {"final", "COMPLETE"}});
  ASSERT_TRUE(client_->RRSets.Create(app_, rrset_).ok());
  ASSERT_TRUE(client_->RRSets.Update(app_, rrset_).ok());
  const Listing<Task> tasks = client_->Tasks.Select("");
  ASSERT_TRUE(tasks.status.ok()) << tasks.status.error().message();
  ASSERT_EQ(tasks.items.size(), 2u);
  EXPECT_EQ(tasks.items[0].TaskStatusCode, "COMPLETE");
  const FoundTask found = client_->Tasks.Find(TaskID{tasks.items[0].TaskID});
  ASSERT_TRUE(found.outcome.ok());
  EXPECT_EQ(found.task.ResultURI, "tasks/" + tasks.items[0].TaskID + "/result");
  EXPECT_TRUE(client_->Tasks.Delete(TaskID{tasks.items[0].TaskID}).ok());
  const FoundTask gone = client_->Tasks.Find(TaskID{"no-such-task"});
  ASSERT_FALSE(gone.outcome.ok());
  EXPECT_EQ(gone.task.TaskID, "");
  EXPECT_TRUE(Logs("[DEBUG] ResultInfo: {TotalCount:2 Offset:0 ReturnedCount:2}\n"));
}

TEST_F(ClientIntegrationTest, EmptySuccessBodyFailsWithEOF) {
  Start();
  Fault({{"method", "POST"}, {"path", "/v1/zones/"}, {"count", 1}, {"status", 201}, {"body", ""}});
  const Outcome outcome = client_->RRSets.Create(app_, rrset_);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().message(), "POST " + URLOf("zones/zone1./rrsets/A/app") +
                                           ": 201 Created: reading the answer: EOF");
  // The answer arrived and only its body was unusable, so the response is kept, unlike after a
  // dropped connection.
  EXPECT_EQ(outcome.response->status_code, 201);
}

TEST_F(ClientIntegrationTest, DroppedConnectionIsATransportError) {
  Start();
  // Leaves an open connection behind for the GET to reuse.
  ASSERT_TRUE(client_->RRSets.Create(app_, rrset_).ok());
  // A GET may go out again when a reused connection turns out dead; that is harmless.
  Fault({{"method", "GET"}, {"path", "/v1/zones/"}, {"count", 10}, {"drop", true}});
  const Page<RRSet> page = client_->RRSets.SelectWithOffset(app_, 0);
  ASSERT_FALSE(page.outcome.ok());
  EXPECT_EQ(page.outcome.response, nullptr);
  EXPECT_EQ(page.outcome.error().message().rfind(
                "Get \"" + URLOf("zones/zone1./rrsets/A/app?offset=0") + "\": ", 0),
            0u)
      << page.outcome.error().message();
  EXPECT_TRUE(Logs("[DEBUG] HTTP Response: <nil>\n"));
  // At least two logged GETs for one call show the resend. The fault's count of 10 makes the
  // repeats drop as well.
  EXPECT_GE(Logged("GET", "/v1/zones/").size(), 2u);
  // Takes away the unused drops, or the Select below would fail too.
  emu_->Admin("DELETE", "/__admin/faults");
  EXPECT_TRUE(client_->RRSets.Select(app_).status.ok());
}

// The emulator closes connections idle for its keep-alive time-out, as it announces: the read
// and the change after a time-out still succeed, the change going out once.
TEST_F(ClientIntegrationTest, RequestsSucceedAcrossTheKeepAliveTimeout) {
  Start({"--keep-alive-timeout", "1"});
  ASSERT_TRUE(client_->RRSets.Create(app_, rrset_).ok());
  const Listing<RRSet> first = client_->RRSets.Select(app_);
  ASSERT_TRUE(first.status.ok()) << first.status.error().message();
  ASSERT_NE(first.response, nullptr);
  EXPECT_EQ(first.response->Header("Keep-Alive").rfind("timeout=1", 0), 0u)
      << first.response->Header("Keep-Alive");
  // Longer than the 1 s keep-alive, so the idle connection is closed by the time of the next
  // request.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  const Listing<RRSet> again = client_->RRSets.Select(app_);
  EXPECT_TRUE(again.status.ok()) << again.status.error().message();
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  RRSet changed = rrset_;
  changed.TTL = 600;
  const Outcome updated = client_->RRSets.Update(app_, changed);
  EXPECT_TRUE(updated.ok()) << updated.error().message();
  EXPECT_EQ(Logged("PUT", "/v1/zones/").size(), 1u);
  EXPECT_EQ(emu_->Admin("GET", "/__admin/store")["rrsets"][0]["ttl"], 600);
}

TEST_F(ClientIntegrationTest, ChangesGoOutOnceWhenTheConnectionDrops) {
  struct Case {
    std::string method;
    bool applied;  // the service carried the change out before the connection dropped
    size_t stored;
  };
  // Each case begins with "app" alone in the store. A POST adds "other" and gives 2 if applied, a
  // PUT keeps 1, a DELETE leaves 0, and a POST dropped before it took effect leaves 1.
  const Case cases[] = {
      {"POST", true, 2},
      {"PUT", true, 1},
      {"DELETE", true, 0},
      {"POST", false, 1},
  };
  Start();
  const RRSetKey other{"zone1.", "A", "other"};
  for (const auto& c : cases) {
    const std::string name = c.method + (c.applied ? " applied" : " not applied");
    // A copy of the listing, so deleting sets does not disturb the loop over it.
    const json before = emu_->Admin("GET", "/__admin/store")["rrsets"];
    for (const auto& stored : before) {
      emu_->Admin("DELETE",
                  "/__admin/store/rrsets/zone1./A/" + stored["ownerName"].get<std::string>());
    }
    ASSERT_TRUE(client_->RRSets.Create(app_, rrset_).ok());
    // Several open connections in the cache, each of which a request could reuse.
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(client_->RRSets.Select(other).status.ok());
    emu_->Admin("DELETE", "/__admin/requests");
    // The count of 5 leaves room for resends: each would be dropped and logged too, and the check
    // for exactly one logged request would fail.
    Fault({{"method", c.method},
           {"path", "/v1/zones/"},
           {"count", 5},
           {c.applied ? "drop_after" : "drop", true}});
    RRSet changed = rrset_;
    changed.TTL = 600;
    const Outcome outcome = c.method == "POST"  ? client_->RRSets.Create(other, changed)
                            : c.method == "PUT" ? client_->RRSets.Update(app_, changed)
                                                : client_->RRSets.Delete(app_);
    ASSERT_FALSE(outcome.ok()) << name;
    EXPECT_EQ(outcome.response, nullptr) << name;
    // From the client's side a drop before and a drop after the change look the same, so both must
    // be reported as unknown.
    EXPECT_TRUE(OutcomeUnknown(outcome.error())) << name << ": " << outcome.error().message();
    EXPECT_EQ(Logged(c.method, "/v1/zones/").size(), 1u) << name;
    const json store = emu_->Admin("GET", "/__admin/store")["rrsets"];
    EXPECT_EQ(store.size(), c.stored) << name;
    if (c.method == "PUT") {
      EXPECT_EQ(store[0]["ttl"], 600) << name;
    }
    // Four of the five drops are still pending and would hit the next case, whose first Create is
    // a POST.
    emu_->Admin("DELETE", "/__admin/faults");
  }
}

TEST_F(ClientIntegrationTest, TimeLimitsEndStalledRequests) {
  struct Case {
    const char* name;
    TransportOptions bounds;
    std::string cause;
  };
  const Case cases[] = {
      {"whole request",
       {.request_timeout = std::chrono::milliseconds(300)},
       "Operation timed out after "},
      {"stall",
       {.stall_timeout = std::chrono::milliseconds(300)},
       "request stalled: nothing moved for 300 ms"},
  };
  for (const auto& c : cases) {
    StartWith({.bounds = c.bounds});
    // With the token already fetched, the limit below is spent on the POST alone.
    ASSERT_FALSE(client_->RRSets.Select(app_).status.ok());  // signs in
    Fault({{"method", "POST"}, {"path", "/v1/zones/"}, {"count", 1}, {"delay_ms", 4000}});
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = client_->RRSets.Create(app_, rrset_);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(outcome.ok()) << c.name;
    const std::string prefix = "Post \"" + URLOf("zones/zone1./rrsets/A/app") + "\": " + c.cause;
    // Only the start is compared, because the text after a time-out goes on with details that
    // vary.
    EXPECT_EQ(outcome.error().message().rfind(prefix, 0), 0u) << outcome.error().message();
    EXPECT_TRUE(OutcomeUnknown(outcome.error())) << c.name;
    // Below the 4 s delay, so it was the limit and not a late answer that ended the request.
    EXPECT_LT(took, std::chrono::milliseconds(3500)) << c.name;
  }
}

TEST_F(ClientIntegrationTest, StopEndsAStalledRequestAndATaskWait) {
  struct Case {
    const char* name;
    bool task;
    std::string cause;
  };
  // The stalled request has no answer, hence "Post"; the task wait already holds a 202, hence
  // "POST" and the status.
  const Case cases[] = {
      {"stalled answer", false, "Post \"{}\": request interrupted: the client was stopped"},
      {"task wait", true, "POST {}: 202 Accepted: reading task "},
  };
  for (const auto& c : cases) {
    // The client's own pause must be in place here, since Stop has to cut it short.
    StartWith({.real_pauses = true});
    ASSERT_FALSE(client_->RRSets.Select(app_).status.ok());  // signs in
    if (c.task) {
      emu_->Admin("PUT", "/__admin/async",
                  {{"enabled", true}, {"polls", 0}, {"final", "IN_PROCESS"}});
    } else {
      Fault({{"method", "POST"}, {"path", "/v1/zones/"}, {"count", 1}, {"delay_ms", 4000}});
    }
    std::chrono::steady_clock::duration took{};
    std::thread stopper([&] {
      // Gives Create time to reach the stalled answer or the pause between task reads.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const auto start = std::chrono::steady_clock::now();
      client_->Stop();
      while (!stopped_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Measures from the call of Stop until Create has returned in the other thread, not merely
      // how long Stop itself takes.
      took = std::chrono::steady_clock::now() - start;
    });
    // The previous case left it true. The stopper first looks at it after its 300 ms sleep.
    stopped_ = false;
    const Outcome outcome = client_->RRSets.Create(app_, rrset_);
    stopped_ = true;
    // Joined before the first ASSERT, which may leave the function: destroying a thread that is
    // still joinable ends the process. The join also makes "took" ready to read.
    stopper.join();
    ASSERT_FALSE(outcome.ok()) << c.name;
    // The format text comes from the table at run time, so fmt::runtime is needed to skip the
    // compile-time check.
    const std::string prefix =
        fmt::format(fmt::runtime(c.cause), URLOf("zones/zone1./rrsets/A/app"));
    EXPECT_EQ(outcome.error().message().rfind(prefix, 0), 0u) << outcome.error().message();
    EXPECT_TRUE(OutcomeUnknown(outcome.error())) << c.name;
    // Far below the 4 s stall and the 5 s pause: Stop ended them.
    EXPECT_LT(took, std::chrono::seconds(3)) << c.name;
    std::printf("[ figure ] Stop to return, %s: %lld ms\n", c.name,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));

    emu_->Admin("DELETE", "/__admin/requests");
    const Outcome later = client_->RRSets.Delete(app_);
    // A stopped client refuses further requests before sending them, so this failure is definite,
    // as the empty request log confirms.
    EXPECT_EQ(DeliveryOf(later.error()), Delivery::kNotSent);
    EXPECT_TRUE(emu_->Admin("GET", "/__admin/requests").empty());
  }
}

TEST_F(ClientIntegrationTest, AnswersAboveTheSizeLimitEndWithAnError) {
  StartWith({.bounds = {.max_answer_bytes = 1024}});
  struct Case {
    size_t padding;
    bool ok;
  };
  // The JSON around the padding takes 26 bytes, so 900 gives a body of 926 bytes, under the limit
  // of 1024. The other two exceed it, slightly and by far.
  for (const Case& c : {Case{900, true}, Case{4096, false}, Case{1 << 20, false}}) {
    const std::string body =
        json{{"rrsets", json::array()}, {"padding", std::string(c.padding, 'x')}}.dump();
    Fault(
        {{"method", "GET"}, {"path", "/v1/zones/"}, {"count", 1}, {"status", 200}, {"body", body}});
    const Page<RRSet> page = client_->RRSets.SelectWithOffset(app_, 0);
    EXPECT_EQ(page.outcome.ok(), c.ok) << c.padding;
    if (!c.ok) {
      EXPECT_EQ(page.outcome.error().message(),
                "Get \"" + URLOf("zones/zone1./rrsets/A/app?offset=0") +
                    "\": the answer is larger than the limit of 1024 bytes");
    }
  }
}

TEST_F(ClientIntegrationTest, PathsGoOutAsBuilt) {
  // If "x/../" were collapsed to nothing, the sign-in would reach the real token path and succeed.
  // The emulator's 404 and the logged path show that the dots were sent as written.
  StartWith({.base_path = "x/../"});
  const Listing<RRSet> listing = client_->RRSets.Select(app_);
  ASSERT_FALSE(listing.status.ok());
  const auto sent = Logged("POST", "/x/../");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["path"], "/x/..//v1/authorization/token");
  EXPECT_EQ(listing.status.error().message().rfind(
                "Get \"http://127.0.0.1:" + std::to_string(emu_->port()) +
                    "/x/../v1/zones/zone1./rrsets/A/app?offset=0\": oauth2: cannot fetch token: "
                    "404 Not Found",
                0),
            0u)
      << listing.status.error().message();
}

}  // namespace
}  // namespace ksvrsdk
