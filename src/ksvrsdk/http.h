// The HTTP layer of the client library: requests, responses and the transport that sends them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace ksvrsdk {

using Headers = std::vector<std::pair<std::string, std::string>>;

// The first value of header `name` (compared case-insensitively), or "".
std::string HeaderValue(const Headers& headers, std::string_view name);

struct HTTPRequest {
  std::string method;
  std::string url;  // rendered, absolute
  Headers headers;
  std::string body;
};

struct Response {
  int status_code = 0;
  std::string status;  // status line text, e.g. "404 Not Found"
  Headers headers;
  std::string body;
  // The request this answers (for error texts).
  std::string request_method;
  std::string request_url;

  std::string Header(std::string_view name) const { return HeaderValue(headers, name); }
};

using ResponsePtr = std::shared_ptr<const Response>;

// What a request ended with: the response when one came, and the error when it failed.
struct Outcome {
  ResponsePtr response;
  base::Status status;

  bool ok() const { return status.ok(); }
  const base::Error& error() const { return status.error(); }
};

// Sends one request and returns the whole answer, or a transport error.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual base::Result<ResponsePtr> RoundTrip(const HTTPRequest& request) = 0;
};

// libcurl with connection reuse across requests and threads, TLS verification with the system
// trust store, and the usual CURL_CA_BUNDLE / SSL_CERT_FILE and proxy environment variables.
std::shared_ptr<Transport> NewCurlTransport();

}  // namespace ksvrsdk
