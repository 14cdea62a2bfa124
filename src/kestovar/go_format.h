// Go-style renderings (%v, %+v, %#v) of the values that appear in this provider's log lines and
// error texts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace kestovar {

// %v of a list of strings: [a b].
std::string GoList(const std::vector<std::string>& items);
// %#v of a list of strings: []string{"a", "b"}, or []string(nil) when absent.
std::string GoSyntaxList(const std::optional<std::vector<std::string>>& items);
// %v of a generic JSON value: map[k:v], [a b], text as is, <nil> for null.
std::string GoJSON(const nlohmann::json& value);
// %#v of a JSON object held as a generic map: map[string]interface {}{"k":"v"}, or
// map[string]interface {}(nil) when null.
std::string GoSyntaxJSONObject(const nlohmann::json& object);
// %#v of a plain error, as Go prints an errors.New value: &errors.errorString{s:"..."}.
std::string GoSyntaxError(const base::Error& error);

}  // namespace kestovar
