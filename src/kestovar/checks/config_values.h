// Reading a configuration value tree in plan-time checks, where any part may be unknown or null.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "schema/host/value.h"

namespace kestovar {

// The attribute `name` of a known object; nullptr when the object is not known or has none.
const schema::Value* AttributeOf(const schema::Value& object, const std::string& name);

// The text of a known string; nullopt when it is null, unknown or missing.
std::optional<std::string> KnownText(const schema::Value* value);

// The known elements of a known list or set (unknown elements left out); none otherwise.
std::vector<schema::Value> KnownElements(const schema::Value* value);

// The number of elements of a known list or set, unknown ones included; 0 otherwise.
size_t ElementCount(const schema::Value* value);

}  // namespace kestovar
