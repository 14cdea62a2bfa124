/*
 * Builds a service client from the provider's settings: the request budget is shared by the whole
 * process, while time-out, retries and advice texts are set for each client.
 */
#include "kestovar/config.h"

#include <chrono>
#include <mutex>

#include "base/log.h"
#include "base/process_end.h"

namespace kestovar {
namespace {

constexpr const char* kRetriesAdvice =
    "lower max_requests_per_second (KESTOVAR_MAX_REQUESTS_PER_SECOND) or raise max_retries "
    "(KESTOVAR_MAX_RETRIES) in the provider block";
constexpr const char* kTimeLimitAdvice =
    "raise request_timeout (KESTOVAR_REQUEST_TIMEOUT) in the provider block";

// The one budget of the process, whose account is logged when the process ends. The rate of
// the first configuration holds for all.
std::shared_ptr<ksvrsdk::RateBudget> processBudget(int64_t max_per_second) {
  static std::once_flag once;
  static std::shared_ptr<ksvrsdk::RateBudget> budget;
  // Concurrent first calls build the budget and register the closing log only once. If the first
  // call passes 10 and a later one 50, the later client still shares the budget made for 10.
  std::call_once(once, [max_per_second] {
    budget = std::make_shared<ksvrsdk::RateBudget>(static_cast<double>(max_per_second));
    // The callback holds its own shared_ptr, so the budget stays alive until its summary is
    // logged, whatever happens to the static one.
    base::AtProcessEnd([b = budget] { base::Log(b->Summary()); });
  });
  return budget;
}

}  // namespace

base::Result<std::shared_ptr<ksvrsdk::Client>> Config::Client() const {
  ksvrsdk::ClientOptions options;
  options.transport_options.request_timeout = std::chrono::seconds(RequestTimeout);
  options.rate_limit.budget = processBudget(MaxRequestsPerSecond);
  options.rate_limit.policy.max_retries = static_cast<int>(MaxRetries);
  options.rate_limit.retries_advice = kRetriesAdvice;
  options.rate_limit.time_limit_advice = kTimeLimitAdvice;
  auto client = ksvrsdk::NewClient(Username, Password, BaseURL, options);
  if (!client.ok()) return base::Error("Error setting up client: " + client.error().message());
  base::Logf("[INFO] Kestovar Client configured for user: {}", Username);
  return std::shared_ptr<ksvrsdk::Client>(std::move(client).value());
}

}  // namespace kestovar
