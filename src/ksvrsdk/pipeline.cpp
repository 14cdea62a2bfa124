#include "ksvrsdk/pipeline.h"

#include "ksvrsdk/rate_budget_stage.h"
#include "ksvrsdk/retry_stage.h"
#include "ksvrsdk/trace_stage.h"

namespace ksvrsdk {

Pipeline BuildPipeline(std::shared_ptr<const password::Config> config,
                       std::shared_ptr<Transport> transport, const RateLimitOptions& options,
                       StoppableWait wait, RequestBuilder build) {
  RateLimitOptions shared = options;
  if (!shared.budget) shared.budget = std::make_shared<RateBudget>();
  auto budgeted = NewRateBudgetStage(NewTraceStage(transport), shared, wait);
  auto tokens = password::NewTokenSource(std::move(config),
                                         NewRetryStage(budgeted, shared, /*names_requests=*/false));
  auto no_tasks = NewRetryStage(password::NewSignInStage(budgeted, std::move(tokens)), shared,
                                /*names_requests=*/true);
  auto head = NewTaskWaitStage(no_tasks, std::move(build), std::move(wait));
  return {std::move(head), std::move(no_tasks), std::move(transport)};
}

}  // namespace ksvrsdk
