// The plug-in process's life: check that the host started it, listen on a fresh Unix socket
// (mutual TLS when the host sent its certificate, plaintext HTTP/2 otherwise), announce the
// address on standard output and serve until the host asks the process to shut down. The
// provider is made once the address is out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "schema/host/protocol.h"

namespace plugin {

// Returns 1 when not started by a host or when serving cannot start. Once serving, it does not
// return: after the host's Shutdown has been answered and the calls in progress have answered
// (or their grace has passed), the process exits with code 0 at once, without destructors.
int Serve(schema::ProtocolProviderFactory make_provider);

// Debug mode, for a plug-in started by hand: no cookie check, plaintext, the host's
// TF_REATTACH_PROVIDERS value for `provider_addresses` printed on standard output; serves
// until SIGINT or SIGTERM (or a host's Shutdown), then exits as Serve does.
int ServeDebug(schema::ProtocolProviderFactory make_provider,
               const std::vector<std::string>& provider_addresses);

}  // namespace plugin
