/*
 * Wraps another transport so that a request first reserves a slot, waits for it, and is then
 * passed on once. The answer goes back to the caller unchanged, a 429 included, after the budget
 * has been told of it. The wait takes place outside the budget's lock, so other requests can
 * reserve meanwhile.
 */
#include "ksvrsdk/rate_budget_stage.h"

#include <fmt/format.h>

#include "ksvrsdk/request_error.h"

namespace ksvrsdk {
namespace {

constexpr int kThrottledStatus = 429;

class RateBudgetStage : public Transport {
 public:
  RateBudgetStage(std::shared_ptr<Transport> inner, const RateLimitOptions& options,
                  StoppableWait wait)
      : inner_(std::move(inner)), options_(options), wait_(std::move(wait)) {
    // RoundTrip dereferences the budget unchecked, so one must exist from here on.
    if (!options_.budget) options_.budget = std::make_shared<RateBudget>();
  }

  base::Result<ResponsePtr> RoundTrip(const HTTPRequest& request) override {
    RateBudget& budget = *options_.budget;
    const RateBudget::Reservation reserved =
        budget.ReserveBefore(request.deadline, request.not_before);
    if (!reserved.slot) {
      return ClassifiedError(
          fmt::format("request not sent: {}, which ends after the request's time limit of {:.1f} "
                      "s; {}",
                      reserved.why_not, static_cast<double>(options_.time_limit.count()) / 1000.0,
                      options_.time_limit_advice),
          Delivery::kNotSent, FailureHint::kOutOfTime);
    }
    if (reserved.slot->wait > std::chrono::milliseconds(0)) {
      const bool going_on = wait_(reserved.slot->wait);
      budget.AddWaited(reserved.slot->wait);
      if (!going_on) {
        return ClassifiedError("request not sent: the client was stopped", Delivery::kNotSent,
                               FailureHint::kOutOfTime);
      }
    }
    auto answer = inner_->RoundTrip(request);
    // A transport error says nothing about the rate, so it neither lowers nor raises it.
    if (!answer.ok()) return answer;
    const Response& response = **answer;
    if (response.status_code == kThrottledStatus) {
      // The slot tells the budget whether this request went out before the last rate change.
      // Retry-After may be a calendar date, hence the system clock for parsing; the resulting
      // duration is then added to the budget's steady clock.
      budget.Throttled(
          *reserved.slot,
          ParseRetryAfter(response.Header("Retry-After"), std::chrono::system_clock::now()),
          RateBudget::Clock::now(), response.status);
    } else {
      budget.Answered();
    }
    return answer;
  }

  // Reaches only the inner transport; a request still waiting for its slot ends when wait_ returns
  // false.
  void Interrupt() override { inner_->Interrupt(); }

 private:
  std::shared_ptr<Transport> inner_;
  RateLimitOptions options_;
  StoppableWait wait_;
};

}  // namespace

std::shared_ptr<Transport> NewRateBudgetStage(std::shared_ptr<Transport> inner,
                                              const RateLimitOptions& options, StoppableWait wait) {
  return std::make_shared<RateBudgetStage>(std::move(inner), options, std::move(wait));
}

}  // namespace ksvrsdk
