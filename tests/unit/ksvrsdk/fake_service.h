// A scripted transport and a client over it, for dispatch tests without a network.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "ksvrsdk/ksvrsdk.h"

namespace ksvrsdk::testing {

inline base::Result<ResponsePtr> Answer(int code, std::string body, Headers headers = {}) {
  auto r = std::make_shared<Response>();
  r->status_code = code;
  // Only 404 and 500 get a reason phrase; another code leaves a trailing space, so 200 gives the
  // status "200 ". A test that matches the phrase of another code has to set the status itself.
  r->status = std::to_string(code) + (code == 404   ? " Not Found"
                                      : code == 500 ? " Internal Server Error"
                                                    : "");
  r->body = std::move(body);
  r->headers = std::move(headers);
  return ResponsePtr(std::move(r));
}

class FakeTransport : public Transport {
 public:
  using Handler = std::function<base::Result<ResponsePtr>(const HTTPRequest&)>;

  explicit FakeTransport(Handler handler) : handler_(std::move(handler)) {}

  // Records the request before the handler answers, so a request that fails is still counted. The
  // lock ends before the handler runs, so handlers can overlap on several threads and may call
  // requests() without a deadlock.
  base::Result<ResponsePtr> RoundTrip(const HTTPRequest& request) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    auto answer = handler_(request);
    if (!answer.ok()) return answer;
    // A handler may hand out one shared response for many requests, so the method and URL go into
    // a fresh copy and not into the scripted answer.
    auto copy = std::make_shared<Response>(**answer);
    copy->request_method = request.method;
    copy->request_url = request.url;
    return ResponsePtr(std::move(copy));
  }

  std::vector<HTTPRequest> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // The requests other than the token grants.
  std::vector<HTTPRequest> ServiceRequests() const {
    std::vector<HTTPRequest> out;
    for (const auto& r : requests()) {
      if (r.url.find("/authorization/token") == std::string::npos) out.push_back(r);
    }
    return out;
  }

 private:
  Handler handler_;
  mutable std::mutex mutex_;
  std::vector<HTTPRequest> requests_;
};

inline bool IsTokenRequest(const HTTPRequest& r) {
  return r.url.find("/authorization/token") != std::string::npos;
}

// Answers the token grant with `token_answer` and passes every other request to `service`.
class FakeServiceTest : public ::testing::Test {
 protected:
  // The handlers capture this fixture: token_status_ and token_answer_ are read at each grant and
  // can change after Start, while options_ is copied here and must be set before. A failed
  // ASSERT_TRUE leaves this function only, so the calling test runs on.
  void Start(FakeTransport::Handler service, std::string base_url = "https://api.test/") {
    transport_ = std::make_shared<FakeTransport>([this, service](const HTTPRequest& r) {
      if (IsTokenRequest(r)) return Answer(token_status_, token_answer_);
      return service(r);
    });
    ClientOptions options = options_;
    options.transport = transport_;
    options.sleeper = [this](std::chrono::milliseconds d) {
      std::lock_guard<std::mutex> lock(mutex_);
      pauses_.push_back(d);
    };
    auto client = NewClient("alice", "s3cr3t-pw", base_url, options);
    ASSERT_TRUE(client.ok()) << client.error().message();
    client_ = std::move(client).value();
  }

  // The log lines from now on; those of the trace stage only with `traces`.
  void CaptureLogs(bool traces = false) {
    base::SetLogSink([this, traces](std::string_view line) {
      if (!traces && line.starts_with("[TRACE]")) return;
      std::lock_guard<std::mutex> lock(mutex_);
      logs_.emplace_back(line);
    });
  }
  // The sink holds a pointer to this fixture, so it has to be replaced before the fixture is
  // destroyed.
  void TearDown() override { base::SetLogSink({}); }

  // Also fails the test for a recorded pause other than 5 s, so it suits tests that expect the
  // fixed pause.
  size_t Pauses() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto d : pauses_) EXPECT_EQ(d, std::chrono::seconds(5));
    return pauses_.size();
  }

  ClientOptions options_;  // what Start builds the client with, besides the transport and sleeper
  int token_status_ = 200;
  std::string token_answer_ =
      R"({"access_token":"tok-123","token_type":"bearer","expires_in":3600})";
  std::shared_ptr<FakeTransport> transport_;
  std::unique_ptr<Client> client_;
  // Guards pauses_ and logs_, which the sleeper and the log sink fill.
  std::mutex mutex_;
  std::vector<std::chrono::milliseconds> pauses_;
  std::vector<std::string> logs_;
};

}  // namespace ksvrsdk::testing
