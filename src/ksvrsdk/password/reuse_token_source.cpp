#include <algorithm>
#include <future>
#include <mutex>

#include "ksvrsdk/password/password.h"
#include "ksvrsdk/request_error.h"

namespace ksvrsdk::password {
namespace {

using Clock = std::chrono::steady_clock;
using Outcome = base::Result<password::Token>;

constexpr Clock::duration kShortestFailureHold = std::chrono::seconds(1);
constexpr Clock::duration kLongestFailureHold = std::chrono::seconds(60);

class ReuseTokenSource : public TokenSource {
 public:
  explicit ReuseTokenSource(std::unique_ptr<TokenSource> source) : source_(std::move(source)) {}

  base::Result<password::Token> Token(Deadline until) override {
    std::unique_lock<std::mutex> lock(mutex_);
    const Clock::time_point now = Clock::now();
    if (cached_ && cached_->Valid(now)) return *cached_;
    if (failure_ && now < failure_until_) return *failure_;
    if (in_flight_.valid()) {
      std::shared_future<Outcome> shared = in_flight_;
      lock.unlock();
      if (until != kNoDeadline && shared.wait_until(until) != std::future_status::ready) {
        return ClassifiedError(
            "oauth2: cannot fetch token: the sign-in under way did not end "
            "within the request's time limit",
            Delivery::kNotSent, FailureHint::kOutOfTime);
      }
      return shared.get();
    }
    std::promise<Outcome> promise;
    in_flight_ = promise.get_future().share();
    lock.unlock();

    Outcome granted = source_->Token(until);

    lock.lock();
    if (granted.ok()) {
      cached_ = *granted;
      failure_.reset();
    } else {
      const Clock::duration took = Clock::now() - now;
      failure_ = granted.error();
      failure_until_ = Clock::now() + std::clamp(took, kShortestFailureHold, kLongestFailureHold);
    }
    in_flight_ = {};
    lock.unlock();
    promise.set_value(granted);
    return granted;
  }

  void Revoked(const std::string& access_token) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cached_ && cached_->AccessToken == access_token) cached_.reset();
  }

 private:
  std::unique_ptr<TokenSource> source_;
  std::mutex mutex_;
  std::optional<password::Token> cached_;
  std::optional<base::Error> failure_;
  Clock::time_point failure_until_{};
  std::shared_future<Outcome> in_flight_;
};

}  // namespace

std::shared_ptr<TokenSource> NewReuseTokenSource(std::unique_ptr<TokenSource> source) {
  return std::make_shared<ReuseTokenSource>(std::move(source));
}

std::shared_ptr<TokenSource> NewTokenSource(std::shared_ptr<const Config> conf,
                                            std::shared_ptr<Transport> transport) {
  return NewReuseTokenSource(NewGrantTokenSource(std::move(conf), std::move(transport)));
}

}  // namespace ksvrsdk::password
