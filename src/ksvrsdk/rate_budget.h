// The request rate budget that all requests of a process share. With a configured rate, requests
// are spaced to stay within it. Without one, requests go out freely until the service answers
// 429; the budget then halves the rate it measured, and raises it again by a quarter for each
// second without a 429, back to no limit once it has doubled past where it was throttled.
// A "Retry-After" pauses every request of the process, not only the one that got it, until it
// has run out; a request whose deadline comes before its slot is not given one. Thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace ksvrsdk {

class RateBudget {
 public:
  using Clock = std::chrono::steady_clock;

  // `max_per_second` 0: no limit until the service answers 429.
  explicit RateBudget(double max_per_second = 0);

  struct Slot {
    Clock::time_point at;            // when the request may go out
    std::chrono::milliseconds wait;  // how long from now that is
  };

  // Takes the next slot for a request, at `not_before` at the earliest.
  Slot Reserve(Clock::time_point now = Clock::now(), Clock::time_point not_before = {});

  // A slot, or why none comes before the deadline.
  struct Reservation {
    std::optional<Slot> slot;
    // none: "the service asked for a pause of 60.0 s (429 Too Many Requests), of which 59.2 s
    // are left"; or "the rate limit of 2.0 requests per second gives it a slot in 40.0 s".
    std::string why_not;
  };
  // The next slot, at `not_before` at the earliest, if it comes before `deadline`; else nothing
  // is taken.
  Reservation ReserveBefore(Clock::time_point deadline, Clock::time_point not_before = {},
                            Clock::time_point now = Clock::now());

  // The service answered 429 (`status`, its status line) to the request sent in `slot`
  // (`retry_after`: the pause it asked for, if any). Only a request sent at the current rate
  // lowers it: the answers to requests sent before the last change tell nothing new.
  void Throttled(const Slot& slot, std::optional<std::chrono::milliseconds> retry_after,
                 Clock::time_point now = Clock::now(), const std::string& status = "429");
  // The service answered something other than 429.
  void Answered(Clock::time_point now = Clock::now());
  // Time a request spent waiting for its slot or for a retry.
  void AddWaited(std::chrono::milliseconds waited);

  // Requests per second the budget currently allows; 0 for no limit.
  double Rate() const;
  // "[INFO] Kestovar requests: N sent, N answered 429, N.N s waited for the rate limit"
  std::string Summary() const;

 private:
  void forgetOlderThan(Clock::time_point cutoff);
  Slot take(Clock::time_point at, Clock::time_point now);

  const double configured_;
  mutable std::mutex mutex_;
  double rate_;
  double throttled_at_ = 0;  // the rate that met the last 429
  Clock::time_point next_slot_{};
  Clock::time_point paused_until_{};
  std::chrono::milliseconds pause_asked_{0};  // the pause that set paused_until_
  std::string pause_status_;                  // and the status line of its answer
  Clock::time_point last_change_{};
  std::deque<Clock::time_point> recent_;  // sending times within the last second
  int64_t sent_ = 0;
  int64_t throttled_ = 0;
  std::chrono::milliseconds waited_{0};
};

}  // namespace ksvrsdk
