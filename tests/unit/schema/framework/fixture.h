// A pool-like resource schema and helpers to write host values for it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "schema/framework/convert.h"
#include "schema/framework/resource.h"
#include "schema/framework/schema.h"
#include "schema/framework/string_hash.h"
#include "schema/framework/validators.h"
#include "schema/host/value.h"
#include "support/schema_values.h"

namespace fixture {

using schema::Elem;
using schema::ElemOf;
using schema::Resource;
using schema::SchemaMap;
using schema::Value;
using schema::ValueType;

inline int64_t hashHost(const schema::Datum& d) {
  return schema::HashString(d.AsMap().at("host").AsString());
}

// The map is built on the first call and lives until the program ends, so callers may keep
// references into it, as PoolSchema and the helpers below do.
inline const SchemaMap& RdataSchema() {
  static const SchemaMap s = {
      {"host", {.type = ValueType::kString, .required = true}},
      {"weight", {.type = ValueType::kInt, .optional = true, .default_value = 2}},
      {"state",
       {.type = ValueType::kString,
        .optional = true,
        .default_value = "NORMAL",
        .validate = schema::StringInSlice({"NORMAL", "INACTIVE"}, false)}},
  };
  return s;
}

inline const SchemaMap& ProbeSchema() {
  static const SchemaMap s = {
      {"interval", {.type = ValueType::kInt, .optional = true, .default_value = 60}},
      {"agents", {.type = ValueType::kList, .optional = true, .elem = ElemOf(ValueType::kString)}},
      {"region", {.type = ValueType::kString, .optional = true, .force_new = true}},
  };
  return s;
}

// The attributes cover the planner's separate cases: ttl has a default, max has none and stays
// null when unset, hostname is computed only, id is optional and computed, and zone and
// probe.region force a replacement.
inline const SchemaMap& PoolSchema() {
  static const SchemaMap s = {
      {"id", {.type = ValueType::kString, .optional = true, .computed = true}},
      {"zone", {.type = ValueType::kString, .required = true, .force_new = true}},
      {"order",
       {.type = ValueType::kString,
        .optional = true,
        .default_value = "ROUND_ROBIN",
        .validate = schema::StringInSlice({"ROUND_ROBIN", "FIXED", "RANDOM"}, false)}},
      {"description",
       {.type = ValueType::kString, .optional = true, .validate = schema::StringLenBetween(0, 8)}},
      {"ttl", {.type = ValueType::kInt, .optional = true, .default_value = 3600}},
      {"max", {.type = ValueType::kInt, .optional = true}},
      {"hostname", {.type = ValueType::kString, .computed = true}},
      {"tags", {.type = ValueType::kSet, .optional = true, .elem = ElemOf(ValueType::kString)}},
      {"labels", {.type = ValueType::kMap, .optional = true}},
      {"rdata",
       {.type = ValueType::kSet,
        .required = true,
        .elem = ElemOf(Resource{.schema = RdataSchema()}),
        .set = hashHost}},
      {"probe",
       {.type = ValueType::kList,
        .optional = true,
        .elem = ElemOf(Resource{.schema = ProbeSchema()})}},
  };
  return s;
}

using testsupport::Int;
using testsupport::Obj;
using testsupport::Str;

// The element type is passed separately because an empty vector carries none; RdataSet({}) is
// still a set of rdata objects.
inline Value RdataSet(std::vector<Value> elements) {
  return Value::Set(schema::ObjectType(RdataSchema()), std::move(elements));
}
inline Value ProbeList(std::vector<Value> elements) {
  return Value::List(schema::ObjectType(ProbeSchema()), std::move(elements));
}
inline Value Rdata(const std::string& host, std::map<std::string, Value> more = {}) {
  // emplace leaves an existing key alone, so a host already in `more` wins over the argument.
  more.emplace("host", Str(host));
  return Obj(RdataSchema(), std::move(more));
}

// A pool configuration with one record.
inline Value PoolConfig(std::map<std::string, Value> more = {}) {
  // These two are fallbacks: PoolConfig({{"zone", Str("zone2.")}}) keeps zone2., since emplace
  // does not replace an entry.
  more.emplace("zone", Str("zone1."));
  more.emplace("rdata", RdataSet({Rdata("192.0.2.1")}));
  return Obj(PoolSchema(), std::move(more));
}

// Walks a dotted path one step at a time. For "probe.0.interval" it takes attribute probe, then
// element 0, then attribute interval. The result refers into `object`, which must outlive it.
inline const Value& Attr(const Value& object, const std::string& path) {
  const Value* v = &object;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    // For the last part dot is npos, and substr then takes the rest of the path.
    std::string part = path.substr(start, dot == std::string::npos ? dot : dot - start);
    if (v->type().kind() == schema::TypeKind::kObject) {
      v = v->Attribute(part);
    } else {
      // A part that is not a number, or an index past the end, throws here, whereas an unknown
      // attribute name leads to the empty value below.
      v = &v->Elements().at(std::stoul(part));
    }
    if (v == nullptr) {
      // Static because the function returns a reference, which a local value would leave dangling.
      static const Value missing;
      return missing;
    }
    if (dot == std::string::npos) return *v;
    start = dot + 1;
  }
}

}  // namespace fixture
