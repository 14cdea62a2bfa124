// The HTTP layer of the client library: requests, responses and the transport that sends them.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "ksvrsdk/answer_budget.h"

namespace ksvrsdk {

using Headers = std::vector<std::pair<std::string, std::string>>;

// The first value of header `name` (compared case-insensitively), or "".
std::string HeaderValue(const Headers& headers, std::string_view name);

// The time by which a request must be over, retries and pauses included.
using Deadline = std::chrono::steady_clock::time_point;
inline constexpr Deadline kNoDeadline = Deadline::max();

struct HTTPRequest {
  std::string method;
  std::string url;  // rendered, absolute
  Headers headers;
  std::string body;
  // kNoDeadline until the retry stage sets it from the request time limit; every stage below
  // ends its waits there.
  Deadline deadline = kNoDeadline;
  // The pause the retry stage asked for before this sending; the rate budget stage sends it no
  // earlier, in the one wait that also takes its slot.
  Deadline not_before{};
  // Sending it again does no harm whatever became of the first sending (the password grant).
  bool repeatable = false;
  // It and its answer carry credentials (the password grant): no log shows either body.
  bool carries_credentials = false;
};

struct Response {
  int status_code = 0;
  std::string status;  // status line text, e.g. "404 Not Found"
  Headers headers;
  std::string body;
  // The request this answers (for error texts).
  std::string request_method;
  std::string request_url;
  // The share of the answer budget that `body` holds; given back with the last copy.
  std::shared_ptr<const AnswerReservation> memory;

  std::string Header(std::string_view name) const { return HeaderValue(headers, name); }
};

using ResponsePtr = std::shared_ptr<const Response>;

// What a request ended with: the response when one came, and the error when it failed.
struct Outcome {
  ResponsePtr response;
  base::Status status;

  bool ok() const { return status.ok(); }
  const base::Error& error() const { return status.error(); }
};

// Sends one request and returns the whole answer, or an error classified by how far the
// request got (request_error.h). The one interface of the request pipeline (pipeline.h): each
// stage does its part to a request and passes it on to the next, the transport at the end.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual base::Result<ResponsePtr> RoundTrip(const HTTPRequest& request) = 0;
  // Ends the requests in flight at once and fails every later one before sending. For the
  // host's Stop; there is no way back. Thread-safe.
  virtual void Interrupt() {}
};

inline constexpr size_t kMaxAnswerBytes = size_t{64} << 20;

// Bounds of one request. The connect and stall limits apply within the request limit.
struct TransportOptions {
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(30);
  // The whole request, with its retries and pauses; one exchange ends at the request's deadline
  // when that comes first.
  std::chrono::milliseconds request_timeout = std::chrono::minutes(5);
  // Ends a request during which no byte moved either way for this long (from its start on).
  std::chrono::milliseconds stall_timeout = std::chrono::seconds(60);
  size_t max_answer_bytes = kMaxAnswerBytes;  // a longer answer body ends with an error
  // What the bodies of answers being read may take together; none: DefaultAnswerBudget().
  std::shared_ptr<AnswerBudget> answer_budget;
};

// HTTP/1.1 with connection reuse across requests and threads, TLS verification against the
// system's certificates (trust_store.h) and the host's proxy variables (proxy_settings.h).
// Paths go out exactly as given (no dot-segment removal). A request may take an idle pooled
// connection that shows no sign of closing, a change only one idle well below the server's
// keep-alive time-out (idle_policy.h); one that turns out closed before any answer byte ends
// with an error that says so (FailureHint::kReusedConnectionClosed), which the retry stage sends
// again only when it is a read or not one byte of it was written. New TLS connections resume
// the session of an earlier verified one to the same origin. An answer body reserves its bytes
// from the answer budget while it is read; one that does not fit ends the request with the
// budget's error.
std::shared_ptr<Transport> NewHTTPTransport(TransportOptions options = {});

}  // namespace ksvrsdk
