/*
 * Checks UTF-8 one sequence at a time and builds quoted JSON strings on top of that check.
 * Characters beyond ASCII are copied as they are, not escaped.
 */
#include "plugin/wire/json_text.h"

#include <fmt/format.h>

namespace plugin::wire {

size_t UTF8SequenceLength(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n = 0;
  // Bounds for the second byte only; later bytes may span the full 0x80 to 0xbf. The lead bytes
  // 0xc0 and 0xc1 are left out below because they could only start overlong forms.
  unsigned char lo = 0x80;
  unsigned char hi = 0xbf;
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    if (c == 0xe0) lo = 0xa0;  // no overlong forms
    if (c == 0xed) hi = 0x9f;  // no surrogates
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    if (c == 0xf0) lo = 0x90;
    if (c == 0xf4) hi = 0x8f;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k) {
    if (b(i + k) < 0x80 || b(i + k) > 0xbf) return 0;
  }
  return n;
}

bool AppendJSONString(std::string& out, std::string_view s) {
  // Built apart from `out`, so that a bad byte late in the text leaves `out` untouched.
  std::string quoted = "\"";
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    size_t n = UTF8SequenceLength(s, i);
    if (n == 0) return false;
    if (n > 1) {
      quoted.append(s.substr(i, n));
    } else if (c == '"' || c == '\\') {
      quoted.push_back('\\');
      quoted.push_back(c);
    } else if (c == '\n') {
      quoted.append("\\n");
    } else if (c == '\r') {
      quoted.append("\\r");
    } else if (c == '\t') {
      quoted.append("\\t");
    } else if (static_cast<unsigned char>(c) < 0x20) {
      quoted.append(fmt::format("\\u{:04x}", static_cast<unsigned>(c)));
    } else {
      quoted.push_back(c);
    }
    i += n;
  }
  quoted.push_back('"');
  out.append(quoted);
  return true;
}

}  // namespace plugin::wire
