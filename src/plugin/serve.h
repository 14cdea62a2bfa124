// The plug-in process's life: check that the host started it, listen on a fresh Unix socket
// (mutual TLS when the host sent its certificate, plaintext HTTP/2 otherwise), announce the
// address on standard output and serve until the host asks the process to shut down.
#pragma once

#include <memory>

#include "schema/protocol.h"

namespace plugin {

// Returns the process exit code: 1 when not started by a host or when serving cannot start,
// 0 after a shutdown requested by the host.
int Serve(std::shared_ptr<schema::ProtocolProvider> provider);

}  // namespace plugin
