/*
 * Translates between host Values and Datums in both directions by walking the attribute schema and
 * recursing through lists, sets, maps and nested blocks. ValueToDatum and ObjectToDatum give
 * resource code a plain view in which null and unknown are gone. NormalizeDatum checks the kinds
 * of a Datum and fills in its shape, and DatumToValue turns a Datum back into a Value, consulting
 * a base value for what the Datum cannot express. SettleValue and SettleObject work on Values
 * alone, to make them fit for state. Nothing is kept between calls; the schema passed in decides
 * every step.
 */
#include "schema/framework/convert.h"

#include <fmt/format.h>

#include <cmath>
#include <map>

#include "schema/framework/resource.h"

namespace schema {
namespace {

// The schema of a collection's primitive elements.
const Schema& primitiveElem(const Schema& s) {
  // The fallback is static, so the reference returned stays valid after the call.
  if (s.elem.schema) return *s.elem.schema;
  static const Schema kString;
  return kString;
}

// When AsInt64 yields nothing, the number goes through a double and is cut toward zero: 2.7 gives
// 2 and -2.7 gives -2.
int64_t numberToInt(const Number& n) {
  if (auto i = n.AsInt64()) return *i;
  double d = n.AsDouble();
  if (std::isnan(d)) return 0;
  // Casting a double outside the range of int64_t is undefined behaviour, so the limits are tested
  // before the cast. The bound 9.2e18 lies a little below INT64_MAX (about 9.223e18), so doubles
  // from there upwards all give INT64_MAX.
  if (d >= 9.2e18) return INT64_MAX;
  if (d <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(d);
}

// A map's elements are treated as primitives even if the schema gives them a resource; only list
// and set elements become attribute maps.
Datum elemToDatum(const Schema& s, const Value& v) {
  if (s.elem.resource && s.type != ValueType::kMap) {
    return Datum(ObjectToDatum(s.elem.resource->schema, v));
  }
  return ValueToDatum(primitiveElem(s), v);
}

// Works in two passes: the first refuses names the schema lacks, the second walks the schema so
// that the result holds every attribute. With attributes a and b, the input {a: 1} comes out as a
// = 1 and b = its zero.
base::Result<Datum> normalizeBlock(const SchemaMap& schema, const Datum& d,
                                   const std::string& key) {
  if (d.kind() != Datum::Kind::kMap) {
    return base::Error(
        fmt::format("{}: a nested block needs a map, got a {}", key, KindName(d.kind())));
  }
  for (const auto& [name, v] : d.AsMap()) {
    // Without this pass a misspelt name would vanish silently, because the loop below looks up
    // only names from the schema.
    if (schema.count(name) == 0) {
      return base::Error(fmt::format("{}: the block has no attribute \"{}\"", key, name));
    }
  }
  Datum::Map out;
  for (const auto& [name, s] : schema) {
    auto it = d.AsMap().find(name);
    // A nil attribute counts as absent here and becomes zero, whereas NormalizeDatum on its own
    // would hand the nil back.
    if (it == d.AsMap().end() || it->second.IsNil()) {
      out.emplace(name, s.Zero());
      continue;
    }
    // The key grows with each level, so an error deep inside names its place: "rule.0" and "port"
    // give "rule.0.port".
    auto n = NormalizeDatum(s, it->second, key + "." + name);
    if (!n.ok()) return n.error();
    out.emplace(name, std::move(*n));
  }
  return Datum(std::move(out));
}

// A nil primitive element becomes its zero, so normalized collections hold no nil primitives. A
// nil block element is passed on and refused, since normalizeBlock accepts nothing but a map.
base::Result<Datum> normalizeElem(const Schema& s, const Datum& d, const std::string& key) {
  if (s.elem.resource && s.type != ValueType::kMap) {
    return normalizeBlock(s.elem.resource->schema, d, key);
  }
  const Schema& es = primitiveElem(s);
  if (d.IsNil()) return es.Zero();
  return NormalizeDatum(es, d, key);
}

base::Result<Datum> kindError(const std::string& key, const char* want, const Datum& d) {
  return base::Error(
      fmt::format("{}: expected a {} value, got a {}", key, want, KindName(d.kind())));
}

// Declared ahead because the conversions call each other: a block element leads to datumToObject,
// whose attributes lead through DatumToValue back to lists and sets.
Value elemToValue(const Schema& s, const Datum& d, const Value& base);

// The base of a part of `base` that has none of its own: unknown below an unknown base, so that
// what is written there is kept as written (zeros included), else null.
Value elementBase(const Value& base, Type type) {
  return base.IsUnknown() ? Value::Unknown(std::move(type)) : Value::Null(std::move(type));
}

// A null or unknown base is never handed back; the new value then stands.
Value keepBase(Value v, const Value& base) {
  if (base.IsKnown() && v == base) return base;
  return v;
}

// `type` is the list's type, or the set's below.
Value listToValue(const Schema& s, const Datum::List& items, const Value& base, const Type& type) {
  std::vector<Value> elements;
  elements.reserve(items.size());
  // The conditional yields a temporary vector, and binding it to a const reference keeps it alive
  // through the loop.
  const auto& base_elements = base.IsKnown() ? base.Elements() : std::vector<Value>{};
  for (size_t i = 0; i < items.size(); ++i) {
    // Elements pair with the base by position. With a base of two elements and three items, the
    // third has no partner and gets a null or unknown base of its own.
    if (i < base_elements.size()) {
      elements.push_back(elemToValue(s, items[i], base_elements[i]));
    } else {
      elements.push_back(elemToValue(s, items[i], elementBase(base, type.element())));
    }
  }
  return Value::Sequence(type, std::move(elements));
}

Value setToValue(const Schema& s, const Set& set, const Value& base, const Type& type) {
  // Set elements have no position, so they pair with the base by code. The base elements are
  // turned into Datums first, so that the same hash sees the same form on both sides. If two base
  // elements share a code, emplace keeps the first.
  std::map<std::string, Value> base_by_code;
  if (base.IsKnown()) {
    for (const auto& be : base.Elements()) {
      base_by_code.emplace(set.Code(elemToDatum(s, be)), be);
    }
  }
  std::vector<Value> elements;
  for (const auto& [code, d] : set.elements()) {
    auto it = base_by_code.find(code);
    elements.push_back(elemToValue(
        s, d, it == base_by_code.end() ? elementBase(base, type.element()) : it->second));
  }
  return Value::Sequence(type, std::move(elements));
}

// The base supplies the object type of the result, so it must carry that type even when it is null
// or unknown.
Value datumToObject(const SchemaMap& schema, const Datum::Map& m, const Value& base) {
  std::map<std::string, Value> attrs;
  AttributeCursor held(base);
  for (const auto& [name, s] : schema) {
    auto it = m.find(name);
    Datum d = it == m.end() ? s.Zero() : it->second;
    const Value* b = held.Next(name);
    attrs.emplace_hint(attrs.end(), name,
                       DatumToValue(s, d, b ? *b : elementBase(base, s.HostType())));
  }
  return keepBase(Value::ObjectOf(base.type(), std::move(attrs)), base);
}

Value elemToValue(const Schema& s, const Datum& d, const Value& base) {
  if (s.elem.resource && s.type != ValueType::kMap) {
    return datumToObject(s.elem.resource->schema, d.AsMap(), base);
  }
  return DatumToValue(primitiveElem(s), d, base);
}

}  // namespace

Datum::Map ObjectToDatum(const SchemaMap& schema, const Value& object) {
  Datum::Map out;
  AttributeCursor attributes(object);
  for (const auto& [name, s] : schema) {
    const Value* v = attributes.Next(name);
    out.emplace_hint(out.end(), name, v ? ValueToDatum(s, *v) : s.Zero());
  }
  return out;
}

// Unknowns inside a known collection become zeros too, so a list of "a" and an unknown string
// gives "a" and "".
Datum ValueToDatum(const Schema& s, const Value& v) {
  if (!v.IsKnown()) return s.Zero();
  switch (s.type) {
    case ValueType::kString:
      return Datum(v.AsString());
    case ValueType::kInt:
      return Datum(numberToInt(v.AsNumber()));
    case ValueType::kBool:
      return Datum(v.AsBool());
    case ValueType::kList: {
      Datum::List items;
      for (const auto& e : v.Elements()) items.push_back(elemToDatum(s, e));
      return Datum(std::move(items));
    }
    case ValueType::kSet: {
      Set set(s.set);
      // Elements with the same code collapse into one, so the set can hold fewer elements than the
      // value did.
      for (const auto& e : v.Elements()) set.Add(elemToDatum(s, e));
      return Datum(std::move(set));
    }
    case ValueType::kMap: {
      Datum::Map entries;
      for (const auto& [k, e] : v.Entries()) entries.emplace(k, ValueToDatum(primitiveElem(s), e));
      return Datum(std::move(entries));
    }
  }
  return Datum();
}

base::Result<Datum> NormalizeDatum(const Schema& s, const Datum& d, const std::string& key) {
  if (d.IsNil()) return d;
  switch (s.type) {
    case ValueType::kString:
      if (d.kind() != Datum::Kind::kString) return kindError(key, "string", d);
      return d;
    case ValueType::kInt:
      if (d.kind() != Datum::Kind::kInt) return kindError(key, "integer", d);
      return d;
    case ValueType::kBool:
      if (d.kind() != Datum::Kind::kBool) return kindError(key, "boolean", d);
      return d;
    case ValueType::kList: {
      if (d.kind() != Datum::Kind::kList) return kindError(key, "list", d);
      Datum::List out;
      for (size_t i = 0; i < d.AsList().size(); ++i) {
        // The index becomes part of the key, so an error in the second item of "ports" names
        // "ports.1".
        auto e = normalizeElem(s, d.AsList()[i], key + "." + std::to_string(i));
        if (!e.ok()) return e.error();
        out.push_back(std::move(*e));
      }
      return Datum(std::move(out));
    }
    case ValueType::kSet: {
      if (d.kind() != Datum::Kind::kSet && d.kind() != Datum::Kind::kList) {
        return kindError(key, "set", d);
      }
      Set out(s.set);
      // A Datum that is already a set is rebuilt too, because it may have been made with another
      // hash function than the schema's. Errors name the set itself, as its elements have no
      // stable index.
      for (const auto& item : d.kind() == Datum::Kind::kSet ? d.AsSet().List() : d.AsList()) {
        auto e = normalizeElem(s, item, key);
        if (!e.ok()) return e.error();
        out.Add(*e);
      }
      return Datum(std::move(out));
    }
    case ValueType::kMap: {
      if (d.kind() != Datum::Kind::kMap) return kindError(key, "map", d);
      Datum::Map out;
      for (const auto& [k, item] : d.AsMap()) {
        auto e = normalizeElem(s, item, key + "." + k);
        if (!e.ok()) return e.error();
        out.emplace(k, std::move(*e));
      }
      return Datum(std::move(out));
    }
  }
  return d;
}

Value DatumToValue(const Schema& s, const Datum& d, const Value& base) {
  Type type = s.HostType();
  // Blocks are handled before the null rule below, so an empty block collection gives an empty
  // sequence instead of null.
  if (s.IsBlock()) {
    if (s.type == ValueType::kList) return keepBase(listToValue(s, d.AsList(), base, type), base);
    return keepBase(setToValue(s, d.AsSet(), base, type), base);
  }
  // For an integer without a default, a written 0 gives null over a null base, but stays 0 over a
  // base of 5 or an unknown base. Nil gives null whatever the base is.
  if (d.IsNil() || (d.IsZero() && base.IsNull() && !s.HasDefault())) return Value::Null(type);
  switch (s.type) {
    case ValueType::kString:
      return keepBase(Value::String(d.AsString()), base);
    case ValueType::kInt:
      return keepBase(Value::Int(d.AsInt()), base);
    case ValueType::kBool:
      return keepBase(Value::Bool(d.AsBool()), base);
    case ValueType::kList:
      return keepBase(listToValue(s, d.AsList(), base, type), base);
    case ValueType::kSet:
      return keepBase(setToValue(s, d.AsSet(), base, type), base);
    case ValueType::kMap: {
      std::map<std::string, Value> entries;
      for (const auto& [k, e] : d.AsMap()) {
        const Value* b = nullptr;
        if (base.IsKnown()) {
          auto it = base.Entries().find(k);
          if (it != base.Entries().end()) b = &it->second;
        }
        entries.emplace_hint(entries.end(), k,
                             elemToValue(s, e, b ? *b : Value::Null(type.element())));
      }
      return keepBase(Value::MapOf(type, std::move(entries)), base);
    }
  }
  return Value::Null(type);
}

Value NewValue(const Schema& s, const Datum& d) {
  // An unknown base takes part in neither rule of DatumToValue.
  return DatumToValue(s, d, Value::Unknown(s.HostType()));
}

Value SettleValue(const Schema& s, const Value& v) {
  Type type = s.HostType();
  if (s.IsBlock()) {
    std::vector<Value> elements;
    if (v.IsKnown()) {
      for (const auto& e : v.Elements()) {
        elements.push_back(SettleObject(s.elem.resource->schema, e));
      }
    }
    return Value::Sequence(type, std::move(elements));
  }
  if (!v.IsKnown()) return Value::Null(type);
  // Blocks have returned by now, so the nested collections inside them are not passed over by this
  // shortcut.
  if (v.IsWhollyKnown()) return v;
  // A known collection of primitives with unknown elements: those become null.
  if (s.type == ValueType::kMap) {
    std::map<std::string, Value> entries;
    for (const auto& [k, e] : v.Entries()) {
      entries.emplace_hint(entries.end(), k, e.IsKnown() ? e : Value::Null(type.element()));
    }
    return Value::MapOf(type, std::move(entries));
  }
  std::vector<Value> elements;
  for (const auto& e : v.Elements()) {
    if (s.elem.resource) {
      elements.push_back(SettleObject(s.elem.resource->schema, e));
    } else {
      elements.push_back(e.IsKnown() ? e : Value::Null(type.element()));
    }
  }
  return Value::Sequence(type, std::move(elements));
}

// The schema decides which attributes the result has. One that the object lacks is settled from
// null, giving null for a plain attribute and an empty collection for a block.
Value SettleObject(const SchemaMap& schema, const Value& object) {
  std::map<std::string, Value> attrs;
  AttributeCursor attributes(object);
  for (const auto& [name, s] : schema) {
    const Value* v = attributes.Next(name);
    attrs.emplace_hint(attrs.end(), name, SettleValue(s, v ? *v : Value::Null(s.HostType())));
  }
  return Value::ObjectOf(object.type(), std::move(attrs));
}

}  // namespace schema
