// Cutting a text for display without splitting a UTF-8 character.
#pragma once

#include <cstddef>
#include <string_view>

namespace base {

// The longest prefix of `text` of at most `max_bytes` that ends between two characters.
std::string_view Utf8Prefix(std::string_view text, size_t max_bytes);

}  // namespace base
