// The character strings of a TXT record: DNS caps each at 255 bytes, so a longer text (a DKIM
// key, a long SPF policy) travels as several strings that readers join again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestovar::functions {

constexpr size_t kMaxTxtString = 255;

// Cuts `text` into strings of at most 255 bytes, never inside a UTF-8 character; the empty
// text is one empty string.
std::vector<std::string> TxtSplit(std::string_view text);

// The strings one after another, with nothing between them.
std::string TxtJoin(const std::vector<std::string>& strings);

}  // namespace kestovar::functions
