/*
 * Builds identities from loose values or from a state, and turns an identity back into import
 * text. All three conversions walk schema.attributes in order and are all-or-nothing: one missing
 * or empty value gives a typed null, or an error from ImportTextOf.
 */
#include "schema/host/identity.h"

#include <fmt/format.h>

namespace schema {

Type IdentityType(const IdentitySchema& schema) {
  std::map<std::string, Type> attrs;
  for (const auto& a : schema.attributes) attrs.emplace(a.name, Type::String());
  return Type::Object(std::move(attrs));
}

Value IdentityFrom(const IdentitySchema& schema, const std::map<std::string, std::string>& values) {
  std::map<std::string, Value> attrs;
  for (const auto& a : schema.attributes) {
    auto it = values.find(a.name);
    // Empty text counts as missing, so a non-null identity never holds an empty string.
    if (it == values.end() || it->second.empty()) return Value::Null(IdentityType(schema));
    attrs.emplace(a.name, Value::String(it->second));
  }
  return Value::Object(std::move(attrs));
}

Value IdentityOf(const IdentitySchema& schema, const Value& state) {
  if (!state.IsKnown()) return Value::Null(IdentityType(schema));
  std::map<std::string, Value> attrs;
  for (const auto& a : schema.attributes) {
    const Value* v = state.Attribute(a.name);
    // As IdentityFrom: an attribute without a text leaves no identity.
    if (v == nullptr || !v->IsKnown() || v->AsString().empty()) {
      return Value::Null(IdentityType(schema));
    }
    attrs.emplace(a.name, Value::String(v->AsString()));
  }
  return Value::Object(std::move(attrs));
}

base::Result<std::string> ImportTextOf(const IdentitySchema& schema, const Value& identity) {
  std::string text;
  for (const auto& a : schema.attributes) {
    // An identity that is not known takes the same path as a missing attribute, so the error names
    // the first attribute.
    const Value* v = identity.IsKnown() ? identity.Attribute(a.name) : nullptr;
    if (v == nullptr || !v->IsKnown() || v->AsString().empty()) {
      return base::Error(fmt::format("the identity has no {}", a.name));
    }
    // Since empty values were refused above, `text` is empty only before the first one: "a" and
    // "b" give "a/b".
    if (!text.empty()) text += '/';
    text += v->AsString();
  }
  return text;
}

}  // namespace schema
