/*
 * Creates typed values and reads them back without throwing on a mismatch. The factories are the
 * way in: they fix the type and state and, for known values, fill a variant whose alternative
 * matches the kind. The accessors probe that variant and fall back to a static empty or zero
 * value, so callers that must tell null from empty have to ask for the state first. Equality and
 * the wholly-known test walk nested values recursively.
 */
#include "schema/value.h"

#include <algorithm>

namespace schema {

Value Value::Null(Type type) { return Value(std::move(type), State::kNull); }

Value Value::Unknown(Type type) { return Value(std::move(type), State::kUnknown); }

Value Value::String(std::string s) {
  Value v(Type::String(), State::kKnown);
  v.data_ = std::move(s);
  return v;
}

Value Value::NumberValue(Number n) {
  Value v(Type::Number(), State::kKnown);
  v.data_ = std::move(n);
  return v;
}

Value Value::Bool(bool b) {
  Value v(Type::Bool(), State::kKnown);
  v.data_ = b;
  return v;
}

Value Value::List(Type element, std::vector<Value> elements) {
  Value v(Type::List(std::move(element)), State::kKnown);
  v.data_ = std::make_shared<const std::vector<Value>>(std::move(elements));
  return v;
}

Value Value::Set(Type element, std::vector<Value> elements) {
  std::vector<Value> unique;
  unique.reserve(elements.size());
  // Only wholly known elements can be shown equal; elements with unknowns stay apart, as the host
  // keeps them.
  for (auto& e : elements) {
    // A wholly known element is compared with those kept so far, so the cost grows with the square
    // of their number. For a, b, a the third finds the first and is dropped. An element with an
    // unknown inside skips the scan and is kept.
    bool duplicate = e.IsWhollyKnown() &&
                     std::any_of(unique.begin(), unique.end(),
                                 [&](const Value& u) { return u.IsWhollyKnown() && u == e; });
    if (!duplicate) unique.push_back(std::move(e));
  }
  Value v(Type::Set(std::move(element)), State::kKnown);
  v.data_ = std::make_shared<const std::vector<Value>>(std::move(unique));
  return v;
}

Value Value::Map(Type element, std::map<std::string, Value> entries) {
  Value v(Type::Map(std::move(element)), State::kKnown);
  v.data_ = std::make_shared<const std::map<std::string, Value>>(std::move(entries));
  return v;
}

Value Value::Object(std::map<std::string, Value> attributes) {
  std::map<std::string, Type> types;
  // This loop reads the values' types, so it must run before the map is moved into data_.
  for (const auto& [name, value] : attributes) types.emplace(name, value.type());
  Value v(Type::Object(std::move(types)), State::kKnown);
  v.data_ = std::make_shared<const std::map<std::string, Value>>(std::move(attributes));
  return v;
}

bool Value::IsWhollyKnown() const {
  if (state_ == State::kUnknown) return false;
  // Null counts as known: it is a settled value with nothing nested in it.
  if (state_ == State::kNull) return true;
  if (auto* e = std::get_if<Elements_>(&data_)) {
    return std::all_of((*e)->begin(), (*e)->end(),
                       [](const Value& v) { return v.IsWhollyKnown(); });
  }
  if (auto* m = std::get_if<Entries_>(&data_)) {
    return std::all_of((*m)->begin(), (*m)->end(),
                       [](const auto& kv) { return kv.second.IsWhollyKnown(); });
  }
  return true;
}

const std::string& Value::AsString() const {
  static const std::string empty;
  auto* s = std::get_if<std::string>(&data_);
  // The reference points into this Value and must not outlive it; only the fallback lives on.
  return s ? *s : empty;
}

const Number& Value::AsNumber() const {
  static const Number zero;
  auto* n = std::get_if<Number>(&data_);
  return n ? *n : zero;
}

bool Value::AsBool() const {
  auto* b = std::get_if<bool>(&data_);
  // Null and unknown read as false here, the same as a known false.
  return b ? *b : false;
}

const std::vector<Value>& Value::Elements() const {
  static const std::vector<Value> empty;
  auto* e = std::get_if<Elements_>(&data_);
  return e ? **e : empty;
}

const std::map<std::string, Value>& Value::Entries() const {
  static const std::map<std::string, Value> empty;
  auto* m = std::get_if<Entries_>(&data_);
  return m ? **m : empty;
}

const Value* Value::Attribute(const std::string& name) const {
  if (type_.kind() != TypeKind::kObject) return nullptr;
  const auto& entries = Entries();
  auto it = entries.find(name);
  // The pointer leads into the shared map and stays valid while some Value still holds that map.
  return it == entries.end() ? nullptr : &it->second;
}

bool Value::operator==(const Value& other) const {
  // The type counts even without contents: a null string differs from a null number, while two
  // unknown strings are equal.
  if (state_ != other.state_ || type_ != other.type_) return false;
  if (state_ != State::kKnown) return true;
  if (data_.index() != other.data_.index()) return false;
  if (auto* e = std::get_if<Elements_>(&data_)) {
    const auto& a = **e;
    const auto& b = *std::get<Elements_>(other.data_);
    if (a.size() != b.size()) return false;
    if (type_.kind() == TypeKind::kSet) {
      return std::all_of(a.begin(), a.end(), [&](const Value& x) {
        return std::find(b.begin(), b.end(), x) != b.end();
      });
    }
    return a == b;
  }
  // Containers are compared through their pointers; the last line would compare the addresses and
  // find equal contents in separate maps different.
  if (auto* m = std::get_if<Entries_>(&data_)) return **m == *std::get<Entries_>(other.data_);
  return data_ == other.data_;
}

}  // namespace schema
