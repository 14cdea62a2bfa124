// Go-style renderings (%v, %+v, %#v, %q) of the values that appear in log lines and error texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace base {

// `s` as a double-quoted Go string literal (what %#v and %q print for a string): printable
// characters stay, quotes, backslashes and control characters are escaped, bytes that are not
// valid UTF-8 become \xNN. Printability follows Go for ASCII, Latin-1 and the common space and
// format characters; other code points are kept as they are.
std::string GoQuote(std::string_view s);

// %v of a list of strings: [a b].
std::string GoList(const std::vector<std::string>& items);
// %#v of a list of strings: []string{"a", "b"}, or []string(nil) when absent.
std::string GoSyntaxList(const std::optional<std::vector<std::string>>& items);
// %v of a generic JSON value: map[k:v], [a b], text as is, <nil> for null.
std::string GoJSON(const nlohmann::json& value);
// %#v of a JSON object held as a generic map: map[string]interface {}{"k":"v"}, or
// map[string]interface {}(nil) when null.
std::string GoSyntaxJSONObject(const nlohmann::json& object);
// %#v of a plain error, as Go prints an errors.New value: &errors.errorString{s:"..."}.
std::string GoSyntaxError(const base::Error& error);

}  // namespace base
