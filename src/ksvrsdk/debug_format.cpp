/*
 * Renders a request or a response as one line of text in the style Go uses for structs and maps.
 * Both entry points share formatHeaders, which leaves out credential headers, and a request's URL
 * goes through RedactURL first; bodies are not printed.
 */
#include "ksvrsdk/debug_format.h"

#include <strings.h>

#include <map>

#include <fmt/format.h>

#include "ksvrsdk/url.h"

namespace ksvrsdk {
namespace {

// Compares without regard to case, so "authorization" is caught as well.
bool secretHeader(const std::string& name) {
  return strcasecmp(name.c_str(), "Authorization") == 0 ||
         strcasecmp(name.c_str(), "Proxy-Authorization") == 0;
}

// Go prints a header map with its names sorted and each name's values in a list.
std::string formatHeaders(const Headers& headers) {
  // Keys group by exact spelling, and values keep their order: Accept a, then Accept b, gives
  // map[Accept:[a b]].
  std::map<std::string, std::vector<std::string>> grouped;
  for (const auto& [name, value] : headers) {
    if (!secretHeader(name)) grouped[name].push_back(value);
  }
  std::string out = "map[";
  bool first = true;
  for (const auto& [name, values] : grouped) {
    if (!first) out += " ";
    first = false;
    out += fmt::format("{}:[{}]", name, fmt::join(values, " "));
  }
  return out + "]";
}

}  // namespace

std::string FormatRequest(const HTTPRequest& request) {
  return fmt::format("&{{Method:{} URL:{} Header:{}}}", request.method, RedactURL(request.url),
                     formatHeaders(request.headers));
}

std::string FormatResponse(const ResponsePtr& response) {
  if (!response) return "<nil>";
  return fmt::format("&{{Status:{} StatusCode:{} Header:{}}}", response->status,
                     response->status_code, formatHeaders(response->headers));
}

}  // namespace ksvrsdk
