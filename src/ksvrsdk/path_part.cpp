/*
 * Checks texts before they enter a request path and refuses them with an error that quotes them,
 * never altering them. For a single segment, segmentFault supplies the end of the error sentence;
 * a relative path is walked segment by segment, then byte by byte.
 */
#include "ksvrsdk/path_part.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/gofmt.h"

namespace ksvrsdk {
namespace {

bool isControl(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return c < 0x20 || c == 0x7F;
}

bool isDotSegment(std::string_view segment) { return segment == "." || segment == ".."; }

// What makes `value` unfit as a path segment, or "" when it is fit.
std::string segmentFault(std::string_view value) {
  if (isDotSegment(value)) return "may not be \".\" or \"..\"";
  for (const char c : value) {
    if (c == '/' || c == '?' || c == '#') return fmt::format("may not hold \"{}\"", c);
    if (isControl(c)) return "may not hold control characters";
  }
  return "";
}

}  // namespace

base::Status ValidatePathPart(std::string_view name, std::string_view value) {
  const std::string fault = segmentFault(value);
  if (fault.empty()) return base::Ok();
  return base::Error(
      fmt::format("invalid {} {}: a request path part {}", name, base::GoQuote(value), fault));
}

base::Status ValidateRelativePath(std::string_view path) {
  size_t start = 0;
  // "<=" also visits the empty segment after a trailing slash. At the last segment find gives
  // npos, min makes that the length, and start passes the end. "a/.." is checked as "a", then
  // "..".
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, slash - start);
    if (isDotSegment(segment)) {
      return base::Error(fmt::format("request path {} holds a dot segment", base::GoQuote(path)));
    }
    start = slash + 1;
  }
  for (const char c : path) {
    if (isControl(c)) {
      return base::Error(
          fmt::format("request path {} holds a control character", base::GoQuote(path)));
    }
  }
  return base::Ok();
}

}  // namespace ksvrsdk
