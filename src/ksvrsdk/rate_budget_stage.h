// The rate budget stage: each request waits for its slot in the process's shared RateBudget
// (rate_budget.h), and for the pause of the retry stage in the same wait; every answer goes into
// the budget's account: a 429 lowers the rate and its "Retry-After" pauses every request of the
// process. A request whose slot would come after its deadline is not sent and fails at once, saying
// why (the pause the service asked for and its status, or the rate) and which setting to change.
// Stop ends the wait at once.
#pragma once

#include <memory>

#include "ksvrsdk/http.h"
#include "ksvrsdk/retry_policy.h"

namespace ksvrsdk {

std::shared_ptr<Transport> NewRateBudgetStage(std::shared_ptr<Transport> inner,
                                              const RateLimitOptions& options, StoppableWait wait);

}  // namespace ksvrsdk
