// The string hash that identifies set elements: CRC-32 (IEEE) of the bytes, never negative.
#pragma once

#include <cstdint>
#include <string_view>

namespace schema {

int64_t HashString(std::string_view s);

}  // namespace schema
