// An argument's value as the functions' errors quote it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestovar::functions {

inline constexpr size_t kQuotedBytes = 200;

// `value` in double quotes; a value longer than kQuotedBytes is cut before that many bytes,
// never inside a UTF-8 character, and followed by its length: "abc"… (1048576 bytes). A huge
// argument thus never gives a huge error.
std::string QuoteArgument(std::string_view value);

}  // namespace kestovar::functions
