// JSON string literals.
#pragma once

#include <string>
#include <string_view>

namespace plugin::wire {

// Length of the well-formed UTF-8 sequence at s[i] (no overlong forms, surrogates or code
// points above U+10FFFF), or 0.
size_t UTF8SequenceLength(std::string_view s, size_t i);

// Appends `s` as a quoted JSON string; false (and nothing appended) when `s` is not UTF-8.
bool AppendJSONString(std::string& out, std::string_view s);

}  // namespace plugin::wire
