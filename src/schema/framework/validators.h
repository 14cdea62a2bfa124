// Ready-made validators for attribute declarations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/framework/schema.h"

namespace schema {

// The value must be one of `valid` (letter case ignored when `ignore_case`):
// "expected order to be one of [ROUND_ROBIN FIXED RANDOM], got round_robin".
ValidateFunc StringInSlice(std::vector<std::string> valid, bool ignore_case);

// The value's length in bytes must lie in [min, max]:
// "expected length of description to be in the range (0 - 255), got ...".
ValidateFunc StringLenBetween(int min, int max);

// The value must be a whole number in decimal, with an optional sign, within 64 bits:
// "expected ttl to be a whole number, got \"abc\"".
ValidateFunc WholeNumberString();

// The whole number `text` holds in that form, or nullopt.
std::optional<int64_t> ParseWholeNumber(std::string_view text);

}  // namespace schema
