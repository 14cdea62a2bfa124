#include "ksvrsdk/retry_stage.h"

#include <fmt/format.h>

#include "base/log.h"
#include "ksvrsdk/request_error.h"
#include "ksvrsdk/url.h"

namespace ksvrsdk {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kTokenRefusedStatus = 401;
// Reused connections found closed that one request may meet in a row: at most every idle one.
constexpr int kMaxClosedConnections = 17;

std::string secondsText(milliseconds d) {
  return fmt::format("{:.1f} s", static_cast<double>(d.count()) / 1000.0);
}

bool isReadMethod(const std::string& method) { return method == "GET" || method == "HEAD"; }

// How a failed attempt may be followed.
enum class Next { kGiveBack, kAtOnce, kAfterPause };

Next afterFailure(const HTTPRequest& request, const base::Error& error) {
  switch (HintOf(error)) {
    case FailureHint::kOutOfTime:
      return Next::kGiveBack;
    case FailureHint::kReusedConnectionClosed:
      if (isReadMethod(request.method) || DeliveryOf(error) == Delivery::kNotSent)
        return Next::kAtOnce;
      break;
    case FailureHint::kNone:
      break;
  }
  return request.repeatable ? Next::kAfterPause : Next::kGiveBack;
}

Next afterAnswer(const HTTPRequest& request, const Response& response) {
  if (RetryableAnswer(request.method, response)) return Next::kAfterPause;
  if (request.repeatable && response.status_code >= 500) return Next::kAfterPause;
  if (response.status_code == kTokenRefusedStatus && !request.repeatable) return Next::kAtOnce;
  return Next::kGiveBack;
}

class RetryStage : public Transport {
 public:
  RetryStage(std::shared_ptr<Transport> inner, const RateLimitOptions& options, bool names_requests)
      : inner_(std::move(inner)), options_(options), names_requests_(names_requests) {}

  base::Result<ResponsePtr> RoundTrip(const HTTPRequest& request) override {
    auto answer = send(request);
    if (answer.ok() || !names_requests_) return answer;
    return answer.error().WithPrefix(RequestText(request.method, request.url));
  }

  void Interrupt() override { inner_->Interrupt(); }

 private:
  base::Result<ResponsePtr> send(const HTTPRequest& original) {
    HTTPRequest request = original;
    const Clock::time_point started = Clock::now();
    if (request.deadline == kNoDeadline) request.deadline = started + options_.time_limit;
    int paused_retries = 0;
    int closed_connections = 0;
    bool renewed_token = false;
    while (true) {
      auto answer = inner_->RoundTrip(request);
      const Next next =
          answer.ok() ? afterAnswer(request, **answer) : afterFailure(request, answer.error());
      if (next == Next::kGiveBack) return answer;
      if (next == Next::kAtOnce) {
        const bool again = answer.ok() ? !std::exchange(renewed_token, true)
                                       : ++closed_connections < kMaxClosedConnections;
        if (!again) return answer;
        continue;
      }
      const std::optional<milliseconds> asked =
          answer.ok()
              ? ParseRetryAfter((*answer)->Header("Retry-After"), std::chrono::system_clock::now())
              : std::nullopt;
      const milliseconds spent = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
      const milliseconds delay = asked ? *asked : Backoff(options_.policy, paused_retries + 1);
      const bool out_of_retries = paused_retries >= options_.policy.max_retries;
      if (out_of_retries || Clock::now() + delay > request.deadline) {
        // A failed connection, or the answer a repeatable request met, says best what went wrong.
        if (!answer.ok() || (request.repeatable && (*answer)->status_code != 429)) return answer;
        if (out_of_retries) {
          return givenUp(**answer,
                         fmt::format("after {} retries in {}", paused_retries, secondsText(spent)),
                         options_.retries_advice);
        }
        return givenUp(**answer,
                       fmt::format("after {} retries in {}, and the next pause of {} would pass "
                                   "the request's time limit of {}",
                                   paused_retries, secondsText(spent), secondsText(delay),
                                   secondsText(options_.time_limit)),
                       options_.time_limit_advice);
      }
      ++paused_retries;
      base::Logf("[DEBUG] {} {}: {}: retry {} of {} in {}", request.method, RedactURL(request.url),
                 answer.ok() ? (*answer)->status : answer.error().message(), paused_retries,
                 options_.policy.max_retries, secondsText(delay));
      request.not_before = Clock::now() + delay;
    }
  }

  // The service said "not now" one time too many, so it did not carry the request out.
  static base::Error givenUp(const Response& response, const std::string& how,
                             const std::string& advice) {
    const char* said = response.status_code == 429 ? "the service still limited the request rate"
                                                   : "the service was still unavailable";
    return ClassifiedError(fmt::format("{}: {} {}; {}", response.status, said, how, advice),
                           Delivery::kRefused);
  }

  std::shared_ptr<Transport> inner_;
  RateLimitOptions options_;
  bool names_requests_;
};

}  // namespace

std::shared_ptr<Transport> NewRetryStage(std::shared_ptr<Transport> inner,
                                         const RateLimitOptions& options, bool names_requests) {
  return std::make_shared<RetryStage>(std::move(inner), options, names_requests);
}

}  // namespace ksvrsdk
