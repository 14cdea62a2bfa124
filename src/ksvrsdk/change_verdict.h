// What the answer to a change request (POST, PUT, DELETE) says about the change, so that
// callers decide on a verdict instead of reading status codes and error numbers themselves.
#pragma once

#include "base/result.h"
#include "ksvrsdk/http.h"
#include "ksvrsdk/request_error.h"

namespace ksvrsdk {

enum class ChangeVerdict {
  kApplied,   // a 2xx answer (whatever its body), or a task that completed
  kRefused,   // a 4xx answer, a task in "ERROR", or a request that never left the client
  kNotFound,  // a refusal because the object does not exist (error code 70002)
  kUnknown,   // anything else: a lost connection, a time limit, Stop, a 5xx answer or a
              // redirect, a task still running or whose result could not be fetched
};

ChangeVerdict VerdictOf(const Outcome& outcome);

}  // namespace ksvrsdk
