// Byte spans inside a JSON text, so that a member can be kept exactly as the service sent it.
// The text must already have decoded as JSON; anything unexpected gives no span.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace ksvrsdk {

// The text of the value of member `key` of the object at the start of `text` (blanks before
// it allowed); the last one when the key repeats; nullopt when there is none.
std::optional<std::string_view> RawMember(std::string_view text, std::string_view key);

// The texts of the elements of the array at the start of `text`; empty when it is no array.
std::vector<std::string_view> RawElements(std::string_view text);

}  // namespace ksvrsdk
