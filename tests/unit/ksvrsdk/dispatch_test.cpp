#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fake_service.h"
#include "ksvrsdk/operation_deadline.h"

namespace ksvrsdk {
namespace {

using testing::Answer;

class DispatchTest : public testing::FakeServiceTest {
 protected:
  // Answers the change with 202, each poll with the next of `statuses` (the last repeats), and
  // the result with `result_body`.
  void StartTask(std::vector<std::string> statuses, std::string result_body = R"({"r":1})",
                 int result_status = 200) {
    Start([this, statuses, result_body,
           result_status](const HTTPRequest& r) -> base::Result<ResponsePtr> {
      if (r.url.ends_with("/v1/tasks/t1")) {
        const size_t i = std::min(polls_++, statuses.size() - 1);
        return Answer(200, R"({"taskId":"t1","taskStatusCode":")" + statuses[i] +
                               R"(","message":"boom","resultUri":"zones/zone1./rrsets/A/app"})");
      }
      if (r.url.ends_with("/v1/zones/zone1./rrsets/A/app") && r.method == "GET") {
        return Answer(result_status, result_body);
      }
      return Answer(202, R"({"taskId":"t1"})", {{"X-Task-Id", "t1"}});
    });
  }
  size_t polls_ = 0;
};

TEST_F(DispatchTest, TaskWaitFlows) {
  const std::string accepted = "POST https://api.test/v1/zones/zone1./rrsets/A/app: 202: ";
  struct Case {
    std::vector<std::string> statuses;
    size_t polls;
    size_t pauses;
    std::string error;  // empty: success
    Delivery delivery;
    int status;        // of the response carried with the outcome, 0 for none
    std::string body;  // the body the result target receives
  };
  const Case cases[] = {
      {{"PENDING", "PENDING", "COMPLETE"}, 3, 2, "", Delivery::kUnknown, 200, R"({"r":1})"},
      {{"COMPLETE"}, 1, 0, "", Delivery::kUnknown, 200, R"({"r":1})"},
      {{"IN_PROCESS"},
       5,
       5,
       accepted + R"(task t1 still "IN_PROCESS" after 5 polls, so whether the request was )"
                  "carried out is unknown",
       Delivery::kUnknown,
       202,
       ""},
      {{"ERROR"},
       1,
       0,
       accepted + "task t1 failed with status ERROR: boom",
       Delivery::kRefused,
       0,
       ""},
      {{"PENDING", "WEIRD", "COMPLETE"}, 3, 2, "", Delivery::kUnknown, 200, R"({"r":1})"},
      {{"WEIRD"},
       5,
       5,
       accepted + R"(task t1 still "WEIRD" after 5 polls, so whether the request was carried )"
                  "out is unknown",
       Delivery::kUnknown,
       202,
       ""},
  };
  for (const auto& c : cases) {
    polls_ = 0;
    pauses_.clear();
    StartTask(c.statuses);
    std::string body;
    const Outcome outcome = client_->Post(
        "zones/zone1./rrsets/A/app", nlohmann::ordered_json::object(), ResultTarget::Bytes(&body));
    EXPECT_EQ(polls_, c.polls) << c.statuses.front();
    EXPECT_EQ(Pauses(), c.pauses) << c.statuses.front();
    EXPECT_EQ(outcome.response ? outcome.response->status_code : 0, c.status);
    if (c.error.empty()) {
      EXPECT_TRUE(outcome.ok()) << outcome.error().message();
      EXPECT_EQ(body, c.body);
    } else {
      ASSERT_FALSE(outcome.ok());
      EXPECT_EQ(outcome.error().message(), c.error);
      EXPECT_EQ(DeliveryOf(outcome.error()), c.delivery) << c.error;
      EXPECT_EQ(body, "");
    }
  }
}

// Under an operation's deadline a task is polled until that deadline, nearer or farther than the
// first five polls, and only then is its outcome unknown.
TEST_F(DispatchTest, SlowTasksAreWaitedOutToTheOperationDeadline) {
  const struct {
    std::vector<std::string> statuses;
    std::chrono::seconds limit;
    size_t polls;
    bool ok;
  } cases[] = {
      {{"PENDING", "PENDING", "PENDING", "PENDING", "PENDING", "PENDING", "PENDING", "COMPLETE"},
       std::chrono::seconds(600),
       8,
       true},
      {{"IN_PROCESS"}, std::chrono::seconds(61), 14, false},
      {{"IN_PROCESS"}, std::chrono::seconds(1), 2, false},
  };
  for (const auto& c : cases) {
    polls_ = 0;
    StartTask(c.statuses);
    OperationDeadline deadline(std::chrono::steady_clock::now() + c.limit);
    const Outcome outcome =
        client_->Post("zones/zone1./rrsets/A/app", std::nullopt, ResultTarget::None());
    EXPECT_EQ(polls_, c.polls) << c.limit.count();
    EXPECT_EQ(outcome.ok(), c.ok) << c.limit.count();
    if (!c.ok) {
      EXPECT_TRUE(OutcomeUnknown(outcome.error()));
    }
  }
}

TEST_F(DispatchTest, TaskResults) {
  const std::string accepted = "PUT https://api.test/v1/zones/zone1./rrsets/A/app: 202: ";
  const std::string result = "GET https://api.test/v1/zones/zone1./rrsets/A/app: ";
  struct Case {
    int status;
    std::string body;
    std::string error;
    Delivery delivery;
  };
  const Case cases[] = {
      // The change's own "not found", or a result that is gone: the answer cannot tell.
      {404, R"([{"errorCode":70002,"errorMessage":"m"}])", result + "404 70002 m",
       Delivery::kUnknown},
      // The change's own refusal, served as the task's result.
      {400, R"([{"errorCode":2111,"errorMessage":"exists"}])", result + "400 2111 exists",
       Delivery::kRefused},
      // The result itself could not be served: the change may have been made.
      {500, R"([{"errorCode":1,"errorMessage":"down"}])",
       accepted + "fetching the result of task t1: " + result + "500 1 down", Delivery::kUnknown},
      {200, "not json",
       result + "200: reading the answer: parse error at line 1, column 2: syntax error while "
                "parsing value - invalid literal; last read: 'no'",
       Delivery::kUnknown},
  };
  for (const auto& c : cases) {
    StartTask({"COMPLETE"}, c.body, c.status);
    const Outcome failed =
        client_->Put("zones/zone1./rrsets/A/app", std::nullopt,
                     ResultTarget::Decode([](const nlohmann::json&) { return base::Ok(); }));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message(), c.error);
    EXPECT_EQ(DeliveryOf(failed.error()), c.delivery) << c.error;
    ASSERT_NE(failed.response, nullptr);
    EXPECT_EQ(failed.response->request_url, "https://api.test/v1/zones/zone1./rrsets/A/app");
    if (c.status >= 400) {
      ASSERT_NE(failed.error().As<ErrorResponseList>(), nullptr);
      EXPECT_EQ(failed.error().As<ErrorResponseList>()->Response->status_code, c.status);
    }
  }
}

TEST_F(DispatchTest, FailedTaskPollsAndResultFetchesLeaveTheOutcomeOpen) {
  const std::string accepted = "DELETE https://api.test/v1/zones/z/rrsets/A/a: 202: ";
  struct Case {
    std::string task_id;
    bool poll_fails;
    std::string error;
    // The outcome comes with the 202 answer while the task was never seen finished.
    bool with_accepted;
  };
  const Case cases[] = {
      {"t1", true,
       accepted + "reading task t1: Get \"https://api.test/v1/tasks/t1\": connection reset", true},
      {"t1", false,
       accepted + "fetching the result of task t1: Get \"https://api.test/v1/r\": connection "
                  "reset",
       false},
      {"../x", false, accepted + R"(invalid task id "../x": a request path part may not hold "/")",
       false},
  };
  for (const auto& c : cases) {
    Start([&c](const HTTPRequest& r) -> base::Result<ResponsePtr> {
      if (r.url.ends_with("/tasks/t1")) {
        if (c.poll_fails) return base::Error("connection reset");
        return Answer(200, R"({"taskId":"t1","taskStatusCode":"COMPLETE","resultUri":"r"})");
      }
      if (r.url.ends_with("/v1/r")) return base::Error("connection reset");
      return Answer(202, "{}", {{"X-Task-Id", c.task_id}});
    });
    const Outcome outcome = client_->Delete("zones/z/rrsets/A/a", std::nullopt);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().message(), c.error);
    EXPECT_TRUE(OutcomeUnknown(outcome.error())) << c.error;
    EXPECT_EQ(outcome.response != nullptr, c.with_accepted) << c.error;
    if (c.with_accepted) {
      EXPECT_EQ(outcome.response->status_code, 202);
    }
  }
}

TEST_F(DispatchTest, AcceptedPollIsNotWaitedFor) {
  Start([](const HTTPRequest&) {
    return Answer(202, R"({"taskId":"t1"})", {{"X-Task-Id", "t1"}});
  });
  const Outcome outcome = client_->Post("zones/z/rrsets/A/a", std::nullopt, ResultTarget::None());
  EXPECT_FALSE(outcome.ok());
  EXPECT_TRUE(OutcomeUnknown(outcome.error()));
  EXPECT_EQ(transport_->ServiceRequests().size(), 6u);
  EXPECT_EQ(Pauses(), 5u);
}

TEST_F(DispatchTest, ResultTargets) {
  Start([](const HTTPRequest& r) {
    if (r.url.ends_with("/empty")) return Answer(200, "");
    if (r.url.ends_with("/text")) return Answer(200, "not json");
    return Answer(200, R"({"taskId":"a","taskStatusCode":7})");
  });
  Task task;
  EXPECT_EQ(client_->Get("empty", ResultTarget::Into(&task)).error().message(),
            "GET https://api.test/v1/empty: 200: reading the answer: EOF");
  EXPECT_FALSE(client_->Get("text", ResultTarget::Into(&task)).ok());
  const Outcome typed = client_->Get("typed", ResultTarget::Into(&task));
  ASSERT_FALSE(typed.ok());
  EXPECT_EQ(typed.error().message(),
            "GET https://api.test/v1/typed: 200: reading the answer: json: cannot unmarshal "
            "number into field Task.taskStatusCode of type string");
  EXPECT_NE(typed.response, nullptr);
  EXPECT_TRUE(client_->Get("empty", ResultTarget::None()).ok());
}

TEST_F(DispatchTest, FindResultByTaskIsRaw) {
  Start([](const HTTPRequest&) { return Answer(404, "gone"); });
  Task task;
  task.ResultURI = "zones/zone1./rrsets/A/app";
  auto raw = client_->Tasks.FindResultByTask(task);
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ((*raw)->status_code, 404);
  EXPECT_EQ((*raw)->body, "gone");
  EXPECT_EQ(transport_->ServiceRequests().back().url,
            "https://api.test/v1/zones/zone1./rrsets/A/app");
  auto by_id = client_->Tasks.FindResult(TaskID{"t9"});
  ASSERT_TRUE(by_id.ok());
  EXPECT_EQ(transport_->ServiceRequests().back().url, "https://api.test/v1/tasks/t9/result");
}

TEST_F(DispatchTest, TokenIsGrantedOnceAndSentAsBearer) {
  Start([](const HTTPRequest&) { return Answer(200, "{}"); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < 10; ++i) EXPECT_TRUE(client_->Get("x", ResultTarget::None()).ok());
    });
  }
  for (auto& t : threads) t.join();
  const auto all = transport_->requests();
  ASSERT_EQ(all.size(), 81u);
  const HTTPRequest& grant = all.front();
  EXPECT_TRUE(testing::IsTokenRequest(grant));
  EXPECT_EQ(grant.method, "POST");
  EXPECT_EQ(grant.url, "https://api.test//v1/authorization/token");
  EXPECT_EQ(grant.body, "client_id=&grant_type=password&password=s3cr3t-pw&username=alice");
  EXPECT_EQ(HeaderValue(grant.headers, "Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(HeaderValue(grant.headers, "Authorization"), "Basic Og==");
  for (const auto& r : transport_->ServiceRequests()) {
    EXPECT_EQ(HeaderValue(r.headers, "Authorization"), "Bearer tok-123");
  }
}

TEST_F(DispatchTest, TokenLifetimes) {
  struct Case {
    std::string answer;
    size_t grants;
  };
  const Case cases[] = {
      {R"({"access_token":"a","expires_in":3600})", 1},
      {R"({"access_token":"a"})", 1},
      {R"({"access_token":"a","expires_in":0})", 1},
      {R"({"access_token":"a","expires_in":"3600"})", 1},
      {R"({"access_token":"a","expires_in":10})", 1},
      {R"({"access_token":"a","expires_in":-5})", 3},
      {R"({"access_token":"a","expires_in":1e300,"refresh_token":"r"})", 1},
  };
  for (const auto& c : cases) {
    token_answer_ = c.answer;
    Start([](const HTTPRequest&) { return Answer(200, "{}"); });
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(client_->Get("x", ResultTarget::None()).ok());
    EXPECT_EQ(transport_->requests().size() - 3, c.grants) << c.answer;
  }
}

TEST_F(DispatchTest, FailedGrantsAreTransportErrorsWithoutSecrets) {
  struct Case {
    int status;
    std::string answer;
    std::string cause;
  };
  const Case cases[] = {
      {401, R"({"error":"invalid_grant","error_description":"bad password s3cr3t-pw"})",
       "oauth2: cannot fetch token: 401 (invalid_grant: bad password REDACTED)"},
      {500, "s3cr3t-pw", "oauth2: cannot fetch token: 500 Internal Server Error"},
      {200, R"({"token_type":"bearer"})", "oauth2: server response missing access_token"},
      {200, "{\"access_token\":\"a\\r\\nX-Evil: 1\"}",
       "oauth2: server response has an invalid access_token or token_type"},
      {200, R"({"access_token":"a","expires_in":true})",
       "oauth2: server response has an invalid expires_in"},
  };
  CaptureLogs();
  for (const auto& c : cases) {
    token_status_ = c.status;
    token_answer_ = c.answer;
    Start([](const HTTPRequest&) { return Answer(200, "{}"); });
    const Outcome outcome = client_->Get("zones/z/rrsets?offset=0", ResultTarget::None());
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.response, nullptr);
    EXPECT_EQ(outcome.error().message(),
              "Get \"https://api.test/v1/zones/z/rrsets?offset=0\": " + c.cause);
    EXPECT_EQ(DeliveryOf(outcome.error()), Delivery::kNotSent);
    EXPECT_TRUE(transport_->ServiceRequests().empty());
  }
  for (const auto& line : logs_) EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
}

TEST_F(DispatchTest, DebugLinesHideSecrets) {
  CaptureLogs();
  Start(
      [](const HTTPRequest&) {
        return Answer(201, "{}", {{"Content-Type", "application/json"}});
      },
      "https://bob:urlpass@api.test/");
  EXPECT_TRUE(
      client_->Post("zones/z/rrsets/A/a", nlohmann::ordered_json::object(), ResultTarget::None())
          .ok());
  ASSERT_EQ(logs_.size(), 2u);
  EXPECT_EQ(
      logs_[0],
      "[DEBUG] HTTP Request: &{Method:POST URL:https://bob:xxxxx@api.test/v1/zones/z/rrsets/A/a "
      "Header:map[Accept:[application/json] Content-Type:[application/json] "
      "User-Agent:[ksvrsdk/0.1]]}\n");
  EXPECT_EQ(logs_[1],
            "[DEBUG] HTTP Response: &{Status:201 StatusCode:201 "
            "Header:map[Content-Type:[application/json]]}\n");
}

// Each exchange on the wire at TRACE: status, time and bodies, cut long and kept one line; the
// grant's bodies never.
TEST_F(DispatchTest, TraceLinesShowEachExchangeButNoCredentials) {
  CaptureLogs(true);
  const std::string long_body(5000, 'x');
  Start([&](const HTTPRequest&) { return Answer(200, "{\"a\":\n\"" + long_body + "\"}"); });
  EXPECT_TRUE(
      client_->Put("zones/z/rrsets/A/a", nlohmann::ordered_json{{"ttl", 300}}, ResultTarget::None())
          .ok());
  std::vector<std::string> traces;
  for (const auto& line : logs_) {
    if (line.starts_with("[TRACE]")) traces.push_back(line);
  }
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_TRUE(traces[0].starts_with("[TRACE] POST https://api.test//v1/authorization/token: 200 "))
      << traces[0];
  EXPECT_EQ(traces[0].find("password"), std::string::npos) << traces[0];
  EXPECT_EQ(traces[0].find("tok-123"), std::string::npos) << traces[0];
  EXPECT_TRUE(traces[1].starts_with("[TRACE] PUT https://api.test/v1/zones/z/rrsets/A/a: 200 in "))
      << traces[1];
  EXPECT_NE(traces[1].find(" ms; sent: {\"ttl\":300}\\n; answered: {\"a\":\\n\"xxx"),
            std::string::npos)
      << traces[1];
  EXPECT_TRUE(traces[1].ends_with("x… (5009 bytes)\n")) << traces[1];
}

TEST_F(DispatchTest, TransportErrorStillLogsResponse) {
  CaptureLogs();
  Start([](const HTTPRequest&) -> base::Result<ResponsePtr> {
    return base::Error("connection reset");
  });
  const Outcome outcome = client_->Delete("zones/z/rrsets/A/a", std::nullopt);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().message(),
            "Delete \"https://api.test/v1/zones/z/rrsets/A/a\": connection reset");
  EXPECT_TRUE(OutcomeUnknown(outcome.error()));
  ASSERT_EQ(logs_.size(), 2u);
  EXPECT_EQ(logs_[1], "[DEBUG] HTTP Response: <nil>\n");
}

}  // namespace
}  // namespace ksvrsdk

namespace ksvrsdk {
namespace {

class UnreachableTransport : public Transport {
 public:
  base::Result<ResponsePtr> RoundTrip(const HTTPRequest&) override {
    return base::Error("Failed to connect to 127.0.0.1 port 1: Couldn't connect to server");
  }
};

TEST(GrantTest, ShortPasswordsLeaveTransportErrorsReadable) {
  auto conf = std::make_shared<const password::Config>(
      password::NewConfig("u", "p", "http://127.0.0.1:1/"));
  auto token = password::NewGrantTokenSource(conf, std::make_shared<UnreachableTransport>())
                   ->Token(kNoDeadline);
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.error().message(),
            "oauth2: cannot fetch token: Post \"http://127.0.0.1:1//v1/authorization/token\": "
            "Failed to connect to 127.0.0.1 port 1: Couldn't connect to server");
}

TEST(GrantTest, TransportErrorsHideTheURLPassword) {
  auto conf = std::make_shared<const password::Config>(
      password::NewConfig("u", "p", "http://bob:urlpass@127.0.0.1:1/"));
  auto token = password::NewGrantTokenSource(conf, std::make_shared<UnreachableTransport>())
                   ->Token(kNoDeadline);
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.error().message(),
            "oauth2: cannot fetch token: Post \"http://bob:xxxxx@127.0.0.1:1//v1/authorization/"
            "token\": Failed to connect to 127.0.0.1 port 1: Couldn't connect to server");
}

}  // namespace
}  // namespace ksvrsdk
