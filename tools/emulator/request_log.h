// The log of service requests, with credentials removed.
#pragma once

#include <string>
#include <vector>

#include "http_util.h"

namespace emulator {

class RequestLog {
 public:
  // Records one answered request; `status` 0 when the connection was dropped.
  void Add(const Request& req, bool token_request, int status);
  Json Entries() const;
  void Clear() { entries_.clear(); }

 private:
  std::vector<Json> entries_;
};

// The path part of the request target as sent, before decoding.
std::string RawPath(const Request& req);
// The query text as sent, without "?".
std::string RawQuery(const Request& req);
// A form body with the value of its password field replaced by REDACTED.
std::string RedactForm(const std::string& body);

}  // namespace emulator
