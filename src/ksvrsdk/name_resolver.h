// Host name resolution with c-ares, which reads /etc/hosts, /etc/resolv.conf and the order of
// the "hosts:" line of /etc/nsswitch.conf itself. The C library's resolver would load the
// system's NSS modules, which a statically linked executable cannot use safely.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "base/result.h"

namespace ksvrsdk {

// The addresses of `host` (a name or an address), as text, in the order to try them. Gives up
// at `deadline` or as soon as `stop` is set; the error reads as the host's ("lookup NAME: ...").
base::Result<std::vector<std::string>> ResolveHost(const std::string& host,
                                                   std::chrono::steady_clock::time_point deadline,
                                                   const std::atomic<bool>& stop);

}  // namespace ksvrsdk
