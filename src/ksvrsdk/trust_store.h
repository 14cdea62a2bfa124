// Where the certificates that the client trusts come from, in this order of precedence:
//   1. SSL_CERT_FILE (a file of PEM certificates) and SSL_CERT_DIR (directories, separated by
//      ':', in OpenSSL's hashed layout); when either is set, nothing else is read;
//   2. CURL_CA_BUNDLE (a file), as earlier versions of the provider read it;
//   3. the first of the files where the common distributions keep the bundle
//      (kDistributionFiles), and the first of their certificate directories that exists.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <openssl/ssl.h>

#include "base/result.h"

namespace ksvrsdk {

inline constexpr const char* kDistributionFiles[] = {
    "/etc/ssl/certs/ca-certificates.crt",                 // Debian, Ubuntu, Gentoo, Arch
    "/etc/pki/tls/certs/ca-bundle.crt",                   // Fedora, RHEL 6
    "/etc/ssl/ca-bundle.pem",                             // openSUSE
    "/etc/pki/tls/cacert.pem",                            // OpenELEC
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",  // CentOS, RHEL 7 and later
    "/etc/ssl/cert.pem",                                  // Alpine, the host's container image
};
inline constexpr const char* kDistributionDirs[] = {"/etc/ssl/certs", "/etc/pki/tls/certs"};

struct TrustLocations {
  std::vector<std::string> files;
  std::vector<std::string> dirs;
  std::string source;  // what chose them, for errors: "SSL_CERT_FILE", "the system's files"
};

// The locations to read; `lookup` reads a variable ("" when unset), `exists` tells whether a
// path exists.
TrustLocations FindTrustLocations(const std::function<std::string(const char*)>& lookup,
                                  const std::function<bool(const std::string&)>& exists);

// Loads the certificates of the locations found in the process's environment into `context`;
// the error names what could not be read.
base::Status LoadTrust(SSL_CTX* context);

}  // namespace ksvrsdk
