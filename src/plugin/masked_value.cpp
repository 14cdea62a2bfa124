/*
 * Walks a value tree and rebuilds only the branches in which some text was masked. At each level
 * an empty optional means "unchanged", which lets the parent keep its original child. The masked
 * function picks the treatment by type kind and recurses through the two container helpers, with
 * one mask serving the whole walk.
 */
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
std::optional<Value> masked(const Value& value, const base::SecretMask& mask);

// Copies are made only from the first element that changes on.
std::optional<Value> maskedElements(const Value& value, const base::SecretMask& mask) {
  const std::vector<Value>& elements = value.Elements();
  std::optional<std::vector<Value>> out;
  for (size_t i = 0; i < elements.size(); ++i) {
    std::optional<Value> element = masked(elements[i], mask);
    if (element && !out) {
      // The first change, at index i, copies the i untouched elements before it; from then on each
      // element is appended, masked or not. For {a, secret, b}, pass 1 copies a and adds the
      // masked text, and pass 2 adds b.
      out.emplace(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (out) out->push_back(element ? std::move(*element) : elements[i]);
  }
  if (!out) return std::nullopt;
  return Value::Sequence(value.type(), std::move(*out));
}

// Map keys are texts of the state too; object attribute names come from the schema.
std::optional<Value> maskedEntries(const Value& value, const base::SecretMask& mask) {
  const bool is_map = value.type().kind() == TypeKind::kMap;
  const std::map<std::string, Value>& entries = value.Entries();
  std::optional<std::map<std::string, Value>> out;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    std::optional<Value> entry = masked(it->second, mask);
    std::optional<std::string> key = is_map ? mask.Apply(it->first) : std::nullopt;
    // The copied range stops before `it`, as the current entry is added just below with its masked
    // key or value.
    if ((entry || key) && !out) out.emplace(entries.begin(), it);
    if (out) {
      out->emplace(key ? std::move(*key) : it->first, entry ? std::move(*entry) : it->second);
    }
  }
  if (!out) return std::nullopt;
  return is_map ? Value::MapOf(value.type(), std::move(*out))
                : Value::ObjectOf(value.type(), std::move(*out));
}

std::optional<Value> masked(const Value& value, const base::SecretMask& mask) {
  // An unknown value has no contents, so it must leave before the accessors below are used.
  if (!value.IsKnown()) return std::nullopt;
  switch (value.type().kind()) {
    case TypeKind::kString: {
      std::optional<std::string> text = mask.Apply(value.AsString());
      if (!text) return std::nullopt;
      return Value::String(std::move(*text));
    }
    case TypeKind::kList:
    case TypeKind::kSet:
      return maskedElements(value, mask);
    case TypeKind::kMap:
    case TypeKind::kObject:
      return maskedEntries(value, mask);
    case TypeKind::kNumber:
    case TypeKind::kBool:
    case TypeKind::kDynamic:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

Value MaskedValue(const Value& value) {
  std::optional<Value> out = masked(value, base::SecretMask());
  return out ? std::move(*out) : value;
}

}  // namespace plugin
