#include "plugin/masked_value.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "base/secrets.h"

namespace plugin {
namespace {

using schema::TypeKind;
using schema::Value;

// The masked form of `value`, or nothing when it needs no masking.
std::optional<Value> masked(const Value& value);

// Copies are made only from the first element that changes on.
std::optional<Value> maskedElements(const Value& value) {
  const std::vector<Value>& elements = value.Elements();
  std::optional<std::vector<Value>> out;
  for (size_t i = 0; i < elements.size(); ++i) {
    std::optional<Value> element = masked(elements[i]);
    if (element && !out) {
      out.emplace(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (out) out->push_back(element ? std::move(*element) : elements[i]);
  }
  if (!out) return std::nullopt;
  const schema::Type& type = value.type().element();
  return value.type().kind() == TypeKind::kSet ? Value::Set(type, std::move(*out))
                                               : Value::List(type, std::move(*out));
}

// Map keys are texts of the state too; object attribute names come from the schema.
std::optional<Value> maskedEntries(const Value& value) {
  const bool is_map = value.type().kind() == TypeKind::kMap;
  const std::map<std::string, Value>& entries = value.Entries();
  std::optional<std::map<std::string, Value>> out;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    std::optional<Value> entry = masked(it->second);
    std::string key = is_map ? base::Masked(it->first) : it->first;
    if ((entry || key != it->first) && !out) out.emplace(entries.begin(), it);
    if (out) out->emplace(std::move(key), entry ? std::move(*entry) : it->second);
  }
  if (!out) return std::nullopt;
  return is_map ? Value::Map(value.type().element(), std::move(*out))
                : Value::Object(std::move(*out));
}

std::optional<Value> masked(const Value& value) {
  if (!value.IsKnown()) return std::nullopt;
  switch (value.type().kind()) {
    case TypeKind::kString: {
      std::string text = base::Masked(value.AsString());
      if (text == value.AsString()) return std::nullopt;
      return Value::String(std::move(text));
    }
    case TypeKind::kList:
    case TypeKind::kSet:
      return maskedElements(value);
    case TypeKind::kMap:
    case TypeKind::kObject:
      return maskedEntries(value);
    case TypeKind::kNumber:
    case TypeKind::kBool:
    case TypeKind::kDynamic:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

Value MaskedValue(const Value& value) {
  std::optional<Value> out = masked(value);
  return out ? std::move(*out) : value;
}

}  // namespace plugin
