// DynamicValue messages to and from Values of a known type.
#pragma once

#include "base/result.h"
#include "schema/host/type.h"
#include "schema/host/value.h"
#include "tfplugin5.pb.h"

namespace plugin {

// msgpack when present, else JSON, else a null of `type`.
base::Result<schema::Value> DecodeDynamicValue(const tfplugin5::DynamicValue& in,
                                               const schema::Type& type);

// For the provider's answers: always msgpack, with the process's secrets masked in every
// string (see masked_value.h).
base::Status EncodeDynamicValue(const schema::Value& value, const schema::Type& type,
                                tfplugin5::DynamicValue* out);

}  // namespace plugin
