// Host values and types that the wire codec tests build their cases from.
#pragma once

#include <string>

#include "schema/host/number.h"
#include "schema/host/type.h"
#include "schema/host/value.h"

namespace plugin::wire::testing {

inline schema::Value Str(const char* s) { return schema::Value::String(s); }
inline schema::Value Decimal(const std::string& text) {
  return schema::Value::NumberValue(schema::Number::FromDecimal(text).value());
}

inline const schema::Type kString = schema::Type::String();
inline const schema::Type kHost = schema::Type::Object({{"host", kString}});

}  // namespace plugin::wire::testing
