// A transport that keeps the requests of a process within the shared rate budget and sends a
// request again after an answer that says "not now" (retry_policy.h). Every other answer and
// every transport error are passed on as they are, so a change whose outcome is unknown is
// never sent twice.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "ksvrsdk/http.h"
#include "ksvrsdk/rate_budget.h"
#include "ksvrsdk/retry_policy.h"

namespace ksvrsdk {

// Waits for the given time unless the client is stopped first; false once it is stopped.
using StoppableWait = std::function<bool(std::chrono::milliseconds)>;

struct RateLimitOptions {
  std::shared_ptr<RateBudget> budget;  // none: a budget of this transport alone, with no limit
  RetryPolicy policy;
  // The longest a request may take with all its retries and pauses.
  std::chrono::milliseconds time_limit = std::chrono::minutes(5);
  // Appended to the error when the retries or the time limit run out: which setting to change.
  std::string retries_advice =
      "lower ClientOptions::rate_limit.budget's rate or raise ClientOptions::rate_limit.policy."
      "max_retries";
  std::string time_limit_advice = "raise TransportOptions::request_timeout";
};

std::shared_ptr<Transport> NewRateLimitedTransport(std::shared_ptr<Transport> inner,
                                                   RateLimitOptions options, StoppableWait wait);

}  // namespace ksvrsdk
