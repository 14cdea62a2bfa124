// The retry stage: the one place where a request is sent again. It sets the request's deadline
// from the time limit, and sends the request again only after an answer or failure that says
// the service did not carry it out:
// - 429, and 503 with "Retry-After" for reads (RetryableAnswer), after the pause the service
//   asked for or a jittered backoff, within the policy's retries;
// - 401 (the sign-in stage has dropped the refused token), once, at once;
// - a reused connection found closed before any answer byte, at once, when the request is a
//   read or not one byte of it was written;
// - for a repeatable request (the password grant), a 5xx answer or a failed connection, after
//   the backoff, within the policy's retries.
// No pause runs past the deadline: a pause that would is not begun, and the error names the
// status, the pause and the setting to change. The pause is taken by the rate budget stage
// below (HTTPRequest::not_before), in one wait with the request's slot. Every error that
// leaves the stage names its request (`Get "<url>": …`) when `names_requests` is set.
#pragma once

#include <memory>

#include "ksvrsdk/http.h"
#include "ksvrsdk/retry_policy.h"

namespace ksvrsdk {

std::shared_ptr<Transport> NewRetryStage(std::shared_ptr<Transport> inner,
                                         const RateLimitOptions& options, bool names_requests);

}  // namespace ksvrsdk
