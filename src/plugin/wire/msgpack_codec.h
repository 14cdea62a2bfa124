// The host's msgpack encoding of values against a type.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "schema/host/type.h"
#include "schema/host/value.h"

namespace plugin::wire {

// Encodes `value` as a value of `type` (objects with exactly their attributes, unknown as
// d4 00 00, dynamic values as [type JSON, value]).
base::Result<std::string> EncodeMsgpack(const schema::Value& value, const schema::Type& type);

// Decodes host input. Bounded: lengths that the input cannot hold, excessive nesting and values
// that do not fit `type` are errors, never large allocations or crashes.
base::Result<schema::Value> DecodeMsgpack(std::string_view bytes, const schema::Type& type);

}  // namespace plugin::wire
