/*
 * Scans the headers in order, ignoring case; an absent header and an empty one read alike.
 */
#include <strings.h>

#include "ksvrsdk/http.h"

namespace ksvrsdk {

std::string HeaderValue(const Headers& headers, std::string_view name) {
  const std::string wanted(name);
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), wanted.c_str()) == 0) return value;
  }
  return {};
}

}  // namespace ksvrsdk
