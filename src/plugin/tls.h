// The plug-in's side of the host's automatic mutual TLS: a fresh self-signed certificate per
// process, which the host learns from the handshake line.
#pragma once

#include <string>

#include "base/result.h"

namespace plugin {

struct ServerIdentity {
  std::string key_pem;
  std::string cert_pem;
  // The certificate's DER as standard base64 without padding or line breaks.
  std::string cert_der_base64;
};

// A new EC P-256 key and a self-signed certificate for "localhost": valid from 30 seconds ago
// (UTC) for 30 years, random positive serial, CA, serverAuth and clientAuth, SHA-256.
base::Result<ServerIdentity> GenerateServerIdentity();

}  // namespace plugin
