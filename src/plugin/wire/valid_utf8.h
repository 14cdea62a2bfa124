// Texts for the host's protobuf string fields, which must be valid UTF-8: the host refuses a
// whole answer over one bad byte, and the real error would be lost.
#pragma once

#include <string>
#include <string_view>

namespace plugin::wire {

// `s` with each byte that is not part of a well-formed UTF-8 sequence replaced by U+FFFD.
std::string ValidUTF8(std::string_view s);

}  // namespace plugin::wire
