// The one entry of every request: faults, sign-in check, dispatch, request log.
#pragma once

#include <httplib.h>

#include "state.h"

namespace emulator {

// Routes every request of `server` through the emulator's handlers.
void InstallRoutes(httplib::Server& server, State& state);

}  // namespace emulator
