// What a plug-in host does before it can talk to a plug-in: make its one-time client
// certificate and read the plug-in's handshake line.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct HostCertificate {
  std::string key_pem;
  std::string cert_pem;
};

// A self-signed EC P-521 certificate like the host's: CN and SAN localhost, CA, client and
// server auth, valid from 30 seconds ago.
HostCertificate GenerateHostCertificate();

// The environment a host gives a plug-in: the cookie, the offered versions and, unless
// `client_cert_pem` is empty, the client certificate.
std::map<std::string, std::string> PluginEnvironment(const std::string& client_cert_pem,
                                                     const std::string& protocol_versions = "5,6");

struct Handshake {
  std::vector<std::string> fields;
  std::string network;
  std::string address;
  std::string cert_der;  // decoded field 6, empty when absent
};

// Splits the line and decodes the certificate field (standard base64 without padding);
// nullopt when the line has fewer than five fields or the certificate does not decode.
std::optional<Handshake> ParseHandshake(const std::string& line);

// Standard base64, padded or not; nullopt when it does not decode.
std::optional<std::string> DecodeBase64(const std::string& text);

// PEM text of a DER certificate.
std::string CertificatePEM(const std::string& der);

}  // namespace testsupport
