// Lenient conversions of generic JSON values into profile fields, and the names by which
// decoding errors describe JSON values. Every conversion error names the value's path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace ksvrsdk {

// The kind of a JSON value: "string", "float64", "bool", "slice", "map" or "invalid" (null).
std::string_view GoKind(const nlohmann::json& value);

// The type of a JSON value: "string", "float64", "bool", "[]interface {}" or
// "map[string]interface {}" ("invalid" for null).
std::string_view GoTypeName(const nlohmann::json& value);

// An integer from a number (fractions truncated toward zero), a boolean (1 or 0) or a decimal,
// 0x-hexadecimal or 0-octal text. Numbers outside the 64-bit range do not convert.
base::Status ConvertToInt64(const std::string& path, const nlohmann::json& value, int64_t* out);

// A boolean from a boolean, a number (true when not 0) or text as "1", "t", "true" and the like;
// empty text is false.
base::Status ConvertToBool(const std::string& path, const nlohmann::json& value, bool* out);

// Text from text, a boolean ("1" or "0") or a number in its shortest decimal form without
// exponent. `type_name` is the field's type as the error names it.
base::Status ConvertToString(const std::string& path, const nlohmann::json& value,
                             std::string_view type_name, std::string* out);

// Whether the member name `name` equals the ASCII key `key` under Unicode simple case folding.
bool EqualFoldKey(std::string_view name, std::string_view key);

}  // namespace ksvrsdk
