// Go-style value formatting helpers.
#pragma once

#include <string>
#include <string_view>

namespace base {

// `s` as a double-quoted Go string literal (what %#v and %q print for a string): printable
// characters stay, quotes, backslashes and control characters are escaped, bytes that are not
// valid UTF-8 become \xNN. Printability follows Go for ASCII, Latin-1 and the common space and
// format characters; other code points are kept as they are.
std::string GoQuote(std::string_view s);

}  // namespace base
