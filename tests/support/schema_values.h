// Building host values for tests of the resource framework and the resource types.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "schema/framework/convert.h"
#include "schema/framework/schema.h"
#include "schema/host/value.h"

namespace testsupport {

inline schema::Value Str(const std::string& s) { return schema::Value::String(s); }
inline schema::Value Int(int64_t i) { return schema::Value::Int(i); }

// An object of the schema's type: the given attributes, null (empty for blocks) elsewhere.
inline schema::Value Obj(const schema::SchemaMap& schema,
                         std::map<std::string, schema::Value> given) {
  for (const auto& [name, s] : schema) {
    if (given.count(name)) continue;
    schema::Value none = schema::Value::Null(s.HostType());
    given.emplace(name, s.IsBlock() ? schema::SettleValue(s, none) : none);
  }
  return schema::Value::Object(std::move(given));
}

}  // namespace testsupport
