// The rate-limit mode: a token bucket over all service requests that answers 429 to a request
// finding it empty.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "http_util.h"

namespace emulator {

class RateLimit {
 public:
  using Clock = std::chrono::steady_clock;

  // Whether a request arriving at `now` may be served; takes its token when it may.
  bool Admit(Clock::time_point now = Clock::now());
  // The "Retry-After" value of a 429: "" sends none.
  const std::string& retry_after() const { return retry_after_; }

  // Reads {"requests_per_second":N,"burst":N,"retry_after":"1"} (members left out keep their
  // value; requests_per_second 0 turns the mode off); false and `error` when a member is wrong.
  bool Set(const Json& body, std::string& error);
  Json ToJson() const;

 private:
  double per_second_ = 0;  // 0: off
  double burst_ = 1;
  std::string retry_after_ = "1";
  double tokens_ = 1;
  Clock::time_point refilled_{};
};

}  // namespace emulator
