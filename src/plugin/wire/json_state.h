// The JSON form of stored state (RawState.json).
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "schema/host/type.h"
#include "schema/host/value.h"

namespace plugin::wire {

// Decodes stored state against the current `type`: attributes the type does not have are
// ignored, missing ones become null, numbers are kept exactly.
base::Result<schema::Value> DecodeJSONState(std::string_view json, const schema::Type& type);

// The JSON form of a wholly known value (unknowns are an error).
base::Result<std::string> EncodeJSONState(const schema::Value& value, const schema::Type& type);

}  // namespace plugin::wire
