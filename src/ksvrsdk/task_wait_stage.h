// The task wait stage: a 202 answer names a task of the service, which the stage polls through
// the stages below it (so a 202 answer to a poll is never waited for) until it completes, then
// fetches its result, which becomes the answer. At most 5 polls, 5 seconds apart, or under the
// deadline of a resource operation (operation_deadline.h) polls 5 seconds apart until that
// deadline, however near or far it is. A failed poll, a
// task still unfinished after the last poll and a result that could not be fetched leave the
// outcome unknown; a task in "ERROR" is the service's refusal. Every other answer passes as it
// is. An unknown outcome whose task was never seen finished comes with the 202 answer, so that
// the caller knows the task ("X-Task-Id") to ask it later.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ksvrsdk/http.h"
#include "ksvrsdk/retry_policy.h"

namespace ksvrsdk {

// Builds the GET request of a path below the versioned API root.
using RequestBuilder = std::function<base::Result<HTTPRequest>(const std::string& uri)>;

std::shared_ptr<Transport> NewTaskWaitStage(std::shared_ptr<Transport> inner, RequestBuilder build,
                                            StoppableWait wait);

}  // namespace ksvrsdk
