/*
 * Each reader turns a missing or unknown value into an empty result, so calls nest without tests
 * in between: KnownText(AttributeOf(object, "zone")) is nullopt when the object is unknown.
 */
#include "kestovar/checks/config_values.h"

namespace kestovar {

const schema::Value* AttributeOf(const schema::Value& object, const std::string& name) {
  return object.IsKnown() ? object.Attribute(name) : nullptr;
}

std::optional<std::string> KnownText(const schema::Value* value) {
  if (value == nullptr || !value->IsKnown()) return std::nullopt;
  return value->AsString();
}

std::vector<schema::Value> KnownElements(const schema::Value* value) {
  std::vector<schema::Value> out;
  if (value == nullptr || !value->IsKnown()) return out;
  for (const auto& e : value->Elements()) {
    // Dropping elements shifts positions, so an index into the result need not match the
    // configuration.
    if (e.IsKnown()) out.push_back(e);
  }
  return out;
}

size_t ElementCount(const schema::Value* value) {
  return value == nullptr || !value->IsKnown() ? 0 : value->Elements().size();
}

}  // namespace kestovar
