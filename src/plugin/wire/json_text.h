// JSON string literals.
#pragma once

#include <string>
#include <string_view>

namespace plugin::wire {

// Appends `s` as a quoted JSON string; false (and nothing appended) when `s` is not UTF-8.
bool AppendJSONString(std::string& out, std::string_view s);

}  // namespace plugin::wire
