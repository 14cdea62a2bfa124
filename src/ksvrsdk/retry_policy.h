// When an answer that says "not now" is asked again, and after how long: a 429 for any method
// (the service did not carry the request out), a 503 with "Retry-After" for reads only (a change
// may have been made before the service gave up). Other answers are never retried here.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "ksvrsdk/http.h"

namespace ksvrsdk {

inline constexpr int kDefaultMaxRetries = 6;
inline constexpr int kLargestMaxRetries = 100;

struct RetryPolicy {
  int max_retries = kDefaultMaxRetries;
  std::chrono::milliseconds first_backoff{500};
  std::chrono::milliseconds longest_backoff{30000};
};

// Whether `response` to a `method` request may be sent again after a pause.
bool RetryableAnswer(std::string_view method, const Response& response);

// The pause a "Retry-After" value asks for: delay seconds or an HTTP date (RFC 9110), counted
// from `now`; none for an absent or unreadable value. A date in the past asks for no pause.
std::optional<std::chrono::milliseconds> ParseRetryAfter(std::string_view value,
                                                         std::chrono::system_clock::time_point now);

// The pause before retry number `retry` (1 for the first) when the service named none: an
// exponential backoff from first_backoff, capped at longest_backoff, of which a random part
// between half and all is taken so that clients throttled together do not return together.
std::chrono::milliseconds Backoff(const RetryPolicy& policy, int retry);

}  // namespace ksvrsdk
