// The settings of the retry stage (retry_stage.h) and the rate budget stage, and the rules of
// when an answer that says "not now" is asked again, and after how long.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ksvrsdk/http.h"
#include "ksvrsdk/rate_budget.h"

namespace ksvrsdk {

inline constexpr int kDefaultMaxRetries = 6;
inline constexpr int kLargestMaxRetries = 100;

struct RetryPolicy {
  int max_retries = kDefaultMaxRetries;
  std::chrono::milliseconds first_backoff{500};
  std::chrono::milliseconds longest_backoff{30000};
};

// Waits for the given time unless the client is stopped first; false once it is stopped.
using StoppableWait = std::function<bool(std::chrono::milliseconds)>;

struct RateLimitOptions {
  std::shared_ptr<RateBudget> budget;  // none: a budget of this pipeline alone, with no limit
  RetryPolicy policy;
  // The longest a request may take with all its retries and pauses.
  std::chrono::milliseconds time_limit = std::chrono::minutes(5);
  // Appended to the error when the retries or the time limit run out: which setting to change.
  std::string retries_advice =
      "lower ClientOptions::rate_limit.budget's rate or raise ClientOptions::rate_limit.policy."
      "max_retries";
  std::string time_limit_advice = "raise TransportOptions::request_timeout";
};

// Whether `response` to a `method` request says the service did not carry it out and may be
// asked again after a pause: a 429 for any method, a 503 with "Retry-After" for reads only (a
// change may have been made before the service gave up).
bool RetryableAnswer(std::string_view method, const Response& response);

// The pause a "Retry-After" value asks for: delay seconds or an HTTP date (RFC 9110), counted
// from `now`, at most a day; none for an absent or unreadable value or a date that has passed.
std::optional<std::chrono::milliseconds> ParseRetryAfter(std::string_view value,
                                                         std::chrono::system_clock::time_point now);

// The pause before retry number `retry` (1 for the first) when the service named none: an
// exponential backoff from first_backoff, capped at longest_backoff, of which a random part
// between half and all is taken so that clients throttled together do not return together.
std::chrono::milliseconds Backoff(const RetryPolicy& policy, int retry);

}  // namespace ksvrsdk
