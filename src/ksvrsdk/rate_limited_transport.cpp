/*
 * Wraps another transport in a loop of reserve, wait, send and judge. Each attempt books a slot in
 * the budget and waits for it, then the inner transport sends the request. An answer that is not
 * retryable ends the loop and is returned; a retryable one sets the earliest time of the next
 * attempt, unless the retries or the time limit are used up. The backoff is not slept separately:
 * it goes into the next Reserve, which merges it with the pauses and spacing of the other requests
 * on the same budget.
 */
#include "ksvrsdk/rate_limited_transport.h"

#include <fmt/format.h>

#include "base/log.h"
#include "ksvrsdk/request_error.h"
#include "ksvrsdk/url.h"

namespace ksvrsdk {
namespace {

using Clock = std::chrono::steady_clock;

std::string seconds(std::chrono::milliseconds d) {
  return fmt::format("{:.1f} s", static_cast<double>(d.count()) / 1000.0);
}

class RateLimitedTransport : public Transport {
 public:
  RateLimitedTransport(std::shared_ptr<Transport> inner, RateLimitOptions options,
                       StoppableWait wait)
      : inner_(std::move(inner)), options_(std::move(options)), wait_(std::move(wait)) {
    // RoundTrip dereferences the budget without a check, so one has to exist from here on.
    if (!options_.budget) options_.budget = std::make_shared<RateBudget>();
  }

  base::Result<ResponsePtr> RoundTrip(const HTTPRequest& request) override {
    RateBudget& budget = *options_.budget;
    const Clock::time_point started = Clock::now();
    Clock::time_point not_before{};
    for (int retry = 0;; ++retry) {
      const Clock::time_point now = Clock::now();
      const RateBudget::Slot slot = budget.Reserve(now, not_before);
      if (!pause(slot.wait)) return stopped();
      auto answer = inner_->RoundTrip(request);
      // A transport error leaves the budget's rate alone, since it tells nothing about the
      // service's limit.
      if (!answer.ok()) return answer;
      const Response& response = **answer;
      if (!RetryableAnswer(request.method, response)) {
        budget.Answered();
        return answer;
      }
      const auto asked =
          ParseRetryAfter(response.Header("Retry-After"), std::chrono::system_clock::now());
      // A retryable 503 neither lowers the rate nor counts as Answered, so it cannot raise it
      // either.
      if (response.status_code == 429) budget.Throttled(slot, asked);
      const auto spent =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
      // `retry` counts the repeats already made, so max_retries 6 allows seven sends, and 0 gives
      // up on the first retryable answer.
      if (retry >= options_.policy.max_retries) {
        return givenUp(response, fmt::format("after {} retries in {}", retry, seconds(spent)),
                       options_.retries_advice);
      }
      const std::chrono::milliseconds delay = asked ? *asked : Backoff(options_.policy, retry + 1);
      // Checked before the pause, so the caller does not sit through a wait that cannot help: with
      // 290 s spent and a limit of 300 s, a delay of 20 s ends the request now.
      if (spent + delay > options_.time_limit) {
        return givenUp(
            response,
            fmt::format("after {} retries in {}, and the next pause of {} would pass "
                        "the request's time limit of {}",
                        retry, seconds(spent), seconds(delay), seconds(options_.time_limit)),
            options_.time_limit_advice);
      }
      base::Logf("[DEBUG] {} {}: {}: retry {} of {} in {}", request.method, RedactURL(request.url),
                 response.status, retry + 1, options_.policy.max_retries, seconds(delay));
      not_before = Clock::now() + delay;
    }
  }

  void Interrupt() override { inner_->Interrupt(); }

 private:
  // Waits `d` unless stopped; the time waited goes into the budget's account.
  bool pause(std::chrono::milliseconds d) {
    // Even without a wait the callback is asked, because its result is how a stopped client is
    // noticed before sending.
    if (d <= std::chrono::milliseconds(0)) return wait_(std::chrono::milliseconds(0));
    const bool going_on = wait_(d);
    options_.budget->AddWaited(d);
    return going_on;
  }

  static base::Error stopped() {
    // This holds on a retry too: the attempts before it ended in a 429, or in a 503 to a read, so
    // no change was made.
    return ClassifiedError("request not sent: the client was stopped", Delivery::kNotSent);
  }

  // The service did not carry the request out; it said so one time too many.
  static base::Error givenUp(const Response& response, const std::string& how,
                             const std::string& advice) {
    const char* what = response.status_code == 429 ? "the service still limited the request rate"
                                                   : "the service was still unavailable";
    // A bare 503 would count as an unknown outcome. Here it can be called refused, because
    // RetryableAnswer lets a 503 through for reads only.
    return ClassifiedError(fmt::format("{}: {} {}; {}", response.status, what, how, advice),
                           Delivery::kRefused);
  }

  std::shared_ptr<Transport> inner_;
  RateLimitOptions options_;
  StoppableWait wait_;
};

}  // namespace

std::shared_ptr<Transport> NewRateLimitedTransport(std::shared_ptr<Transport> inner,
                                                   RateLimitOptions options, StoppableWait wait) {
  return std::make_shared<RateLimitedTransport>(std::move(inner), std::move(options),
                                                std::move(wait));
}

}  // namespace ksvrsdk
