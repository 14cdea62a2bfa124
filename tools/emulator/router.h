// The one entry of every request: faults, sign-in check, dispatch, request log.
#pragma once

#include "http_server.h"
#include "state.h"

namespace emulator {

// Serves every request through the emulator's handlers.
HttpServer::Handler RequestHandler(State& state);

}  // namespace emulator
