// Ready-made validators for attribute declarations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/schema.h"

namespace schema {

// The value must be one of `valid` (letter case ignored when `ignore_case`):
// "expected order to be one of [ROUND_ROBIN FIXED RANDOM], got round_robin".
ValidateFunc StringInSlice(std::vector<std::string> valid, bool ignore_case);

// The value's length in bytes must lie in [min, max]:
// "expected length of description to be in the range (0 - 255), got ...".
ValidateFunc StringLenBetween(int min, int max);

// What keeps `text` from being sent as one segment of a request path as it is, or "" when
// nothing does: an empty text, "." or "..", or a "/", "?", "#" or control character in it. Each
// of these would make the path address something else.
std::string PathSegmentProblem(std::string_view text);

// The value must be one request path segment as it is (see PathSegmentProblem):
// "expected zone to be usable as one segment of a request path, got \"a/b\": it contains \"/\"".
ValidateFunc PathSegment();

// The value must be a whole number in decimal, with an optional sign, within 64 bits:
// "expected ttl to be a whole number, got \"abc\"".
ValidateFunc WholeNumberString();

// The whole number `text` holds in that form, or nullopt.
std::optional<int64_t> ParseWholeNumber(std::string_view text);

}  // namespace schema
