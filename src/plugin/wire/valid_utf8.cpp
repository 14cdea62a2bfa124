/*
 * Copies text while replacing malformed bytes, going forward a whole sequence when it is well
 * formed and one byte otherwise, so valid text after a bad byte survives.
 */
#include "plugin/wire/valid_utf8.h"

#include "plugin/wire/json_text.h"

namespace plugin::wire {

std::string ValidUTF8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t n = UTF8SequenceLength(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace plugin::wire
