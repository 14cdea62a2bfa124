// Internationalised domain names (IDNA2008 with the UTS #46 mapping, as far as it goes without
// Unicode tables): a name's ASCII form, as DNS carries it, and its Unicode form, as people read
// it. Each label is checked; the errors name the label at fault.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kestovar::functions {

// "bücher.example" -> "xn--bcher-kva.example". The full stops U+3002, U+FF0E and U+FF61
// separate labels too, letters are lower-cased (ASCII, Latin-1, Greek and Cyrillic), and a
// final dot is kept. ASCII labels may hold letters, digits, "-" and "_" ("*" alone is the
// wildcard); no label may start or end with "-", hold "--" in its third and fourth place
// unless it is an "xn--" label that decodes, be empty, or be longer than 63 bytes in ASCII;
// the name holds at most 253 bytes without its final dot. Controls, spaces, symbols of ASCII,
// private-use characters, noncharacters, joiners and a combining mark at a label's start are
// refused.
base::Result<std::string> IdnaToASCII(std::string_view name);

// "xn--bcher-kva.example" -> "bücher.example": each "xn--" label decoded (it must be the
// Punycode of a label that IdnaToASCII gives back the same), the others lower-cased; the same
// checks as IdnaToASCII.
base::Result<std::string> IdnaToUnicode(std::string_view name);

}  // namespace kestovar::functions
