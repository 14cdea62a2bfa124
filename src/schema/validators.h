// Ready-made validators for attribute declarations.
#pragma once

#include <string>
#include <vector>

#include "schema/schema.h"

namespace schema {

// The value must be one of `valid` (letter case ignored when `ignore_case`):
// "expected order to be one of [ROUND_ROBIN FIXED RANDOM], got round_robin".
ValidateFunc StringInSlice(std::vector<std::string> valid, bool ignore_case);

// The value's length in bytes must lie in [min, max]:
// "expected length of description to be in the range (0 - 255), got ...".
ValidateFunc StringLenBetween(int min, int max);

}  // namespace schema
