// Debug mode: the plug-in started by hand (under a debugger) tells the user how a host attaches
// to it instead of starting its own, through the host's TF_REATTACH_PROVIDERS variable.
#pragma once

#include <string>
#include <vector>

namespace plugin {

// The variable's JSON value: every address in `provider_addresses` (full source addresses, as
// each host resolves the configuration's `source`) mapped to this process's plaintext gRPC
// socket, protocol 5, marked "Test" so that the host neither stops nor kills the process.
std::string ReattachValue(const std::vector<std::string>& provider_addresses, long pid,
                          const std::string& socket_path);

// The lines printed on standard output once the server listens.
std::string DebugBanner(const std::string& reattach_value);

}  // namespace plugin
