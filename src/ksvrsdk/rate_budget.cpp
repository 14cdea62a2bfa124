/*
 * Hands out sending times under one mutex and adjusts their spacing from the answers that come
 * back. A slot is the latest of now, the caller's earliest time, the next free slot and the end of
 * a pause. Nothing here sleeps: the caller gets a wait to serve outside the lock and later reports
 * the answer, which may lower or raise the rate.
 */
#include "ksvrsdk/rate_budget.h"

#include <algorithm>

#include <fmt/format.h>

namespace ksvrsdk {
namespace {

// Used both as the span over which sends are counted to measure a rate and as the least time
// between a rate change and the next raise.
constexpr auto kWindow = std::chrono::seconds(1);
// The budget never drops below this, so that a throttled process still makes progress.
constexpr double kSlowestRate = 1;
constexpr double kDecrease = 0.5;
constexpr double kIncrease = 1.25;

std::chrono::milliseconds untilThen(RateBudget::Clock::time_point then,
                                    RateBudget::Clock::time_point now) {
  if (then <= now) return std::chrono::milliseconds(0);
  // Rounded up, so that waiting this long does not end before the slot: 1.2 ms becomes 2 ms.
  return std::chrono::ceil<std::chrono::milliseconds>(then - now);
}

}  // namespace

RateBudget::RateBudget(double max_per_second)
    : configured_(std::max(0.0, max_per_second)), rate_(configured_) {}

void RateBudget::forgetOlderThan(Clock::time_point cutoff) {
  while (!recent_.empty() && recent_.front() < cutoff) recent_.pop_front();
}

// The caller must hold mutex_. At 2 requests per second the next slot lies 500 ms after this one;
// at rate 0 next_slot_ is left alone.
RateBudget::Slot RateBudget::take(Clock::time_point at, Clock::time_point now) {
  if (rate_ > 0) {
    next_slot_ = at + std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double>(1.0 / rate_));
  }
  forgetOlderThan(now - kWindow);
  recent_.push_back(at);
  ++sent_;
  return {at, untilThen(at, now)};
}

RateBudget::Slot RateBudget::Reserve(Clock::time_point now, Clock::time_point not_before) {
  std::lock_guard<std::mutex> lock(mutex_);
  return take(std::max({now, not_before, next_slot_, paused_until_}), now);
}

RateBudget::Reservation RateBudget::ReserveBefore(Clock::time_point deadline,
                                                  Clock::time_point not_before,
                                                  Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Clock::time_point at = std::max({now, not_before, next_slot_, paused_until_});
  // A refusal changes no state, so a request that gives up does not push later ones back.
  if (at <= deadline) return {take(at, now), {}};
  if (at == paused_until_) {
    return {
        std::nullopt,
        fmt::format("the service asked for a pause of {:.1f} s ({}), of which {:.1f} s are left",
                    static_cast<double>(pause_asked_.count()) / 1000.0, pause_status_,
                    static_cast<double>(untilThen(at, now).count()) / 1000.0)};
  }
  return {std::nullopt,
          fmt::format("the rate limit of {:.1f} requests per second gives it a slot in {:.1f} s",
                      rate_, static_cast<double>(untilThen(at, now).count()) / 1000.0)};
}

void RateBudget::Throttled(const Slot& slot, std::optional<std::chrono::milliseconds> retry_after,
                           Clock::time_point now, const std::string& status) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++throttled_;
  // Comes before the check on the slot's age, so a 429 to an older request can still extend the
  // pause; a shorter pause does not cut a longer one.
  if (retry_after && now + *retry_after > paused_until_) {
    paused_until_ = now + *retry_after;
    pause_asked_ = *retry_after;
    pause_status_ = status;
  }
  // Without this, a burst answered with several 429s would halve the rate once for each.
  if (slot.at <= last_change_) return;
  forgetOlderThan(now - kWindow);
  // Without a limit, the rate that met the 429 is the one measured over the last second.
  const double from = rate_ > 0 ? rate_ : static_cast<double>(recent_.size());
  throttled_at_ = from;
  rate_ = std::max(kSlowestRate, from * kDecrease);
  last_change_ = now;
}

void RateBudget::Answered(Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (rate_ == 0 || rate_ == configured_ || now < last_change_ + kWindow) return;
  rate_ *= kIncrease;
  last_change_ = now;
  // Without a configured rate, a 429 at 8 per second gives 4, then 5, 6.25 and so on; the seventh
  // raise, to about 19, passes 16 and lifts the limit.
  if (configured_ > 0) {
    rate_ = std::min(rate_, configured_);
  } else if (rate_ > 2 * throttled_at_) {
    rate_ = 0;
  }
}

void RateBudget::AddWaited(std::chrono::milliseconds waited) {
  std::lock_guard<std::mutex> lock(mutex_);
  waited_ += waited;
}

double RateBudget::Rate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rate_;
}

std::string RateBudget::Summary() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fmt::format(
      "[INFO] Kestovar requests: {} sent, {} answered 429, {:.1f} s waited for the "
      "rate limit",
      sent_, throttled_, static_cast<double>(waited_.count()) / 1000.0);
}

}  // namespace ksvrsdk
