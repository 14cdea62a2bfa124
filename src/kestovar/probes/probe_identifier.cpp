/*
 * Works on text alone, without asking the service. probeIDFromLocation cuts an identifier out of a
 * header but does not judge it: its result has to go through probeIdentifierProblem before it is
 * used in a path.
 */
#include "kestovar/probes/probe_identifier.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "base/gofmt.h"
#include "kestovar/change/change_engine.h"
#include "kestovar/records/dns_compare.h"

namespace kestovar {

const char kUnconfirmedProbeID[] = "unconfirmed/create";

namespace {

std::vector<std::string> segmentsOf(std::string_view path) {
  std::vector<std::string> segments;
  size_t at = 0;
  // Empty segments are dropped: "/a//b/" gives a and b. When no slash is left, end is the path's
  // size, so at passes it and the loop stops.
  while (at <= path.size()) {
    const size_t end = std::min(path.find('/', at), path.size());
    if (end > at) segments.emplace_back(path.substr(at, end - at));
    at = end + 1;
  }
  return segments;
}

}  // namespace

std::string probeIDFromLocation(const std::string& location, const probeResource& r) {
  if (location.find('/') == std::string::npos) return location;
  std::string_view path = location;
  for (std::string_view scheme : {"HTTP://", "HTTPS://"}) {
    if (UpperASCII(location).starts_with(scheme)) {
      // The search starts behind the scheme, whose own slashes would otherwise be found. A URL
      // with a host and no path is returned whole.
      const size_t slash = path.find('/', scheme.size());
      if (slash == std::string_view::npos) return location;
      path = path.substr(slash);
    }
  }
  if (path.find_first_of("?#") != std::string_view::npos) return location;
  const std::vector<std::string> s = segmentsOf(path);
  // Counting from the end allows a prefix: in /v1/zones/Z/rrsets/A/N/probes/x, n is 8 and s[1] is
  // "zones". Fewer than seven segments would make n - 7 wrap around, as size_t is unsigned.
  if (s.size() < 7) return location;
  const size_t n = s.size();
  const bool ours = s[n - 7] == "zones" && FoldName(s[n - 6]) == FoldName(r.Zone) &&
                    s[n - 5] == "rrsets" && UpperASCII(s[n - 4]) == "A" &&
                    AbsoluteOwner(s[n - 3], r.Zone) == AbsoluteOwner(r.Name, r.Zone) &&
                    s[n - 2] == "probes";
  return ours ? s[n - 1] : location;
}

std::string probeTypeFor(const ksvrsdk::ProbeType& type) {
  if (type == ksvrsdk::kProbeTypePING) return "kestovar_probe_ping";
  if (type == ksvrsdk::kProbeTypeHTTP) return "kestovar_probe_http";
  return "";
}

std::string probeIdentifierProblem(const std::string& id) {
  if (id.empty()) return "it is empty";
  // URL resolution treats these two as dot segments and removes them, so the path would end up at
  // a parent.
  if (id == "." || id == "..") return fmt::format("{} names no probe", base::GoQuote(id));
  for (const char c : {'/', '?', '#'}) {
    if (id.find(c) != std::string::npos) {
      return fmt::format("it holds {}, so it is not a single path segment",
                         base::GoQuote(std::string(1, c)));
    }
  }
  return "";
}

}  // namespace kestovar
