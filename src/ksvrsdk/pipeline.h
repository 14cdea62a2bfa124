// The request pipeline, built in one place. A request of Client::Do passes, in this order:
//   task wait (task_wait_stage.h)    waits out the task of a 202 answer, polling below itself
//   retry (retry_stage.h)            sets the deadline; the one place a request is sent again
//   sign-in (password/password.h)    puts the bearer token on; drops a token the service refused
//   rate budget (rate_budget_stage.h) waits for the request's slot in the process's budget
//   trace (trace_stage.h)            logs each exchange at TRACE
//   transport (http.h)               HTTP/1.1 over pooled connections
// The password grant takes its own retry stage (the grant is repeatable) over the same rate
// budget and transport. Every stage implements Transport; every wait ends at the request's
// deadline and at Stop.
#pragma once

#include <memory>

#include "ksvrsdk/http.h"
#include "ksvrsdk/password/password.h"
#include "ksvrsdk/retry_policy.h"
#include "ksvrsdk/task_wait_stage.h"

namespace ksvrsdk {

struct Pipeline {
  std::shared_ptr<Transport> head;       // every stage: what Client::Do sends through
  std::shared_ptr<Transport> no_tasks;   // every stage but the task wait: raw requests
  std::shared_ptr<Transport> transport;  // the end, for Interrupt
};

// `wait` pauses the retries, the budget's slots and the task polls; `build` makes the task polls'
// requests.
Pipeline BuildPipeline(std::shared_ptr<const password::Config> config,
                       std::shared_ptr<Transport> transport, const RateLimitOptions& options,
                       StoppableWait wait, RequestBuilder build);

}  // namespace ksvrsdk
