// Punycode (RFC 3492): the Bootstring encoding of Unicode labels as letters, digits and
// hyphens, with the parameters IDNA uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kestovar::functions {

// The code points of `label` in Punycode, without the "xn--" prefix; an error only when a
// count would overflow (a label far longer than DNS allows).
base::Result<std::string> PunycodeEncode(const std::vector<char32_t>& label);

// The code points of Punycode text (without "xn--"); an error for a character outside the
// basic set, a bad digit, an overflow or a code point above U+10FFFF.
base::Result<std::vector<char32_t>> PunycodeDecode(std::string_view text);

}  // namespace kestovar::functions
