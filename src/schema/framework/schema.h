// Attribute declarations of providers and resource types: kind, presence, force-new,
// defaults, validation, limits and, for sets, the hash function that identifies elements.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "schema/framework/datum.h"
#include "schema/framework/set.h"
#include "schema/host/type.h"
#include "schema/host/value.h"

namespace schema {

enum class ValueType { kString, kInt, kBool, kList, kSet, kMap };

// What a validator found: warnings and errors, each one message.
struct Validation {
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
};

// Checks a known configured value; `key` is the attribute's address ("description",
// "rdata.0.state").
using ValidateFunc = std::function<Validation(const Datum& value, const std::string& key)>;

// The two whole objects that hold the values a SameInFormFunc compares, for values whose
// meaning depends on a sibling attribute (an owner name on its zone, record data on its type).
struct FormContext {
  const Value& object_a;
  const Value& object_b;
};

// Whether two wholly known values of an attribute say the same thing in different forms (a
// relative and an absolute owner name, two spellings of one IPv6 address).
using SameInFormFunc =
    std::function<bool(const Value& a, const Value& b, const FormContext& context)>;

struct Schema;
struct Resource;

// The element of a list, set or map: a primitive attribute or a nested block.
struct Elem {
  std::shared_ptr<const Schema> schema;
  std::shared_ptr<const Resource> resource;

  bool IsBlock() const { return resource != nullptr; }
};

Elem ElemOf(ValueType type);
Elem ElemOf(Resource resource);

struct Schema {
  ValueType type = ValueType::kString;
  bool required = false;
  bool optional = false;
  bool computed = false;
  bool force_new = false;
  bool sensitive = false;
  // A fixed default (nil: none). With `env_default` it is the fallback when the variable is
  // unset or empty.
  Datum default_value;
  // The name of an environment variable whose non-empty value stands in for a missing value.
  std::string env_default;
  std::string description;
  ValidateFunc validate;
  int max_items = 0;  // 0: unbounded
  int min_items = 0;
  // Lists, sets and maps: the element (strings when not given; maps take primitives only).
  Elem elem;
  // Sets: the hash function (the string hash of the element's text when not given).
  SetHashFunc set;
  // Top-level attributes: values that differ only in form (none: only equal values are the
  // same). A plan keeps the prior form, and a read or apply keeps the form held before.
  SameInFormFunc same_in_form;

  bool HasDefault() const { return !default_value.IsNil() || !env_default.empty(); }
  // A list or set of nested blocks the configuration writes (not a computed-only one).
  bool IsBlock() const;
  // The element's value type for collections of primitives (string when not given).
  ValueType ElemType() const;
  // The host type of this attribute's values (integers are numbers).
  Type HostType() const;
  // The kind's zero value: "", 0, false, an empty list or map, an empty set with `set`.
  Datum Zero() const;
  // The default in effect now: the environment variable when set and not empty, else the
  // fixed default, else nil; an error when the variable's text does not fit the kind.
  base::Result<Datum> ResolveDefault() const;
};

using SchemaMap = std::map<std::string, Schema>;

// The host object type of a schema map's values.
Type ObjectType(const SchemaMap& schema);

}  // namespace schema
