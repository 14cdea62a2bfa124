// The trace stage: at the host's TRACE level, one log line for each exchange on the wire (every
// sending, retries and sign-ins included): method, URL, status or error, time, and both bodies
// cut at 4 KiB, but for requests that carry credentials. Headers are not shown; the logger masks
// every secret in the line. Nothing is formatted below TRACE.
#pragma once

#include <memory>

#include "ksvrsdk/http.h"

namespace ksvrsdk {

std::shared_ptr<Transport> NewTraceStage(std::shared_ptr<Transport> inner);

}  // namespace ksvrsdk
