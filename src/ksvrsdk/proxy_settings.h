// Which proxy a request goes through, read from the environment as the host reads it:
// HTTPS_PROXY for https URLs, HTTP_PROXY for http URLs, NO_PROXY for the exceptions (each also
// in lower case; the upper-case name wins). Requests to "localhost" and to loopback addresses
// never use a proxy.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace ksvrsdk {

// A proxy: an http URL without path; `authorization` is the Basic credential of its user
// information ("" without one).
struct Proxy {
  std::string host;  // name or address, without brackets
  std::string port;
  std::string authorization;
};

class ProxySettings {
 public:
  using Lookup = std::function<std::string(const char* name)>;

  // Reads the variables through `lookup` ("" when unset).
  static ProxySettings FromEnvironment(const Lookup& lookup);
  static ProxySettings FromEnvironment();

  // The proxy for a request to `scheme`://`host`:`port` (host without brackets), none for a
  // direct connection, or an error naming the variable whose value cannot be used.
  base::Result<std::optional<Proxy>> For(std::string_view scheme, std::string_view host,
                                         std::string_view port) const;

 private:
  struct Exception {
    std::string host;  // lower case; ".example.com" matches below it, "example.com" also itself
    std::string port;  // "": any
    bool match_host = false;
  };
  bool bypasses(std::string_view host, std::string_view port) const;

  std::string http_proxy_;
  std::string https_proxy_;
  bool bypass_all_ = false;
  std::vector<Exception> exceptions_;
  std::vector<std::string> addresses_;  // exceptions that are addresses or CIDR ranges
};

}  // namespace ksvrsdk
