/*
 * Keeps a JSON record of the requests the router reports and provides the helpers that split a
 * request target and blank out form passwords. RequestLog::Add cuts the Authorization header to
 * its scheme and, for token requests, passes query and body through RedactForm before storing
 * them. The class has no lock of its own; the router calls Add while holding state.mu.
 */
#include "request_log.h"

#include <strings.h>

#include <chrono>

namespace emulator {
namespace {

// "Bearer abc" becomes "Bearer", so the log still shows which scheme the client used.
std::string schemeOnly(const std::string& value) { return value.substr(0, value.find(' ')); }

// Milliseconds since the emulator started, so that tests can count requests per second.
std::int64_t sinceStart() {
  // Set once, on the first call, so the first logged request is the zero point. The steady clock
  // does not jump when the system time is changed, which keeps differences between entries
  // meaningful.
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

}  // namespace

std::string RawPath(const Request& req) { return req.target.substr(0, req.target.find('?')); }

std::string RawQuery(const Request& req) {
  const auto mark = req.target.find('?');
  return mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
}

std::string RedactForm(const std::string& body) {
  std::string out;
  std::size_t start = 0;
  // `<=` lets a trailing "&" yield one last empty field, so "a=1&" comes out unchanged. The loop
  // ends because the last field sets start to size + 1.
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    std::string field = body.substr(start, end - start);
    const std::string name = field.substr(0, field.find('='));
    // The name is compared in decoded form but written back as it was sent. "user=a&password=b"
    // becomes "user=a&password=REDACTED".
    if (DecodeUrl(name, true) == "password") field = name + "=REDACTED";
    if (start > 0) out.push_back('&');
    out += field;
    start = end + 1;
  }
  return out;
}

void RequestLog::Add(const Request& req, bool token_request, int status) {
  Json headers = Json::object();
  for (const auto& [name, value] : req.headers) {
    // Header names are case-insensitive in HTTP, hence strcasecmp; the log keeps the spelling the
    // client used.
    headers[name] = strcasecmp(name.c_str(), "Authorization") == 0 ? schemeOnly(value) : value;
  }
  entries_.push_back(Json{{"method", req.method},
                          {"path", RawPath(req)},
                          {"query", token_request ? RedactForm(RawQuery(req)) : RawQuery(req)},
                          {"headers", std::move(headers)},
                          {"body", token_request ? RedactForm(req.body) : req.body},
                          {"status", status},
                          {"time_ms", sinceStart()}});
}

Json RequestLog::Entries() const {
  Json out = Json::array();
  for (const Json& entry : entries_) out.push_back(entry);
  return out;
}

}  // namespace emulator
