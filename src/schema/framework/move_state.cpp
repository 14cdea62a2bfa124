/*
 * Marks private data with a prefix to recognise a moved object later, and rebuilds object values
 * one attribute at a time.
 */
#include "schema/framework/move_state.h"

namespace schema {

namespace {

constexpr std::string_view kMovedPrefix = "moved-from:";

}  // namespace

std::string MovedPrivate(const std::string& source_type) {
  return std::string(kMovedPrefix) + source_type;
}

bool IsMoved(const std::string& private_data) { return private_data.rfind(kMovedPrefix, 0) == 0; }

Value PlanRewrite(const SchemaMap& schema, const Value& config, const Value& planned) {
  if (!planned.IsKnown()) return planned;
  std::map<std::string, Value> attrs = planned.Entries();
  for (auto& [name, value] : attrs) {
    auto s = schema.find(name);
    if (name == "id" || s == schema.end() || !s->second.computed) continue;
    // A configuration that is not known counts as leaving everything unset.
    const Value* configured = config.IsKnown() ? config.Attribute(name) : nullptr;
    if (configured != nullptr && !configured->IsNull()) continue;
    // The unknown takes the type of the value it replaces, so the object keeps its type.
    value = Value::Unknown(value.type());
  }
  return Value::Object(std::move(attrs));
}

Value ObjectOf(const Type& type, std::map<std::string, Value> attributes) {
  for (const auto& [name, t] : type.attributes()) {
    // A name already given stays as it is, even when its value is null.
    if (attributes.count(name) == 0) attributes.emplace(name, Value::Null(t));
  }
  return Value::Object(std::move(attributes));
}

}  // namespace schema
