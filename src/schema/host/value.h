// One typed value tree: null, unknown, or known with the exact type from the schema.
// Values are immutable; copies share their children.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "schema/host/number.h"
#include "schema/host/type.h"

namespace schema {

class Value {
 public:
  // A null value of dynamic type.
  Value() : type_(Type::Dynamic()), state_(State::kNull) {}

  static Value Null(Type type);
  static Value Unknown(Type type);
  static Value String(std::string s);
  static Value NumberValue(Number n);
  static Value Int(int64_t v) { return NumberValue(Number::Int(v)); }
  static Value Bool(bool b);
  static Value List(Type element, std::vector<Value> elements);
  // Equal wholly known elements collapse into one; the first stays.
  static Value Set(Type element, std::vector<Value> elements);
  static Value Map(Type element, std::map<std::string, Value> entries);
  // The object's type is built from the attribute values' types.
  static Value Object(std::map<std::string, Value> attributes);
  // The same with the types given where they are known (from a schema), so that values of one
  // schema share them: `type` (a list or set type) and its element type for Sequence, `type` for
  // an Object whose attribute values have exactly its attribute types (else its type is built
  // as Object builds it).
  static Value Sequence(Type type, std::vector<Value> elements);
  static Value MapOf(Type type, std::map<std::string, Value> entries);
  static Value ObjectOf(const Type& type, std::map<std::string, Value> attributes);

  const Type& type() const { return type_; }
  bool IsNull() const { return state_ == State::kNull; }
  bool IsUnknown() const { return state_ == State::kUnknown; }
  bool IsKnown() const { return state_ == State::kKnown; }
  // Known here and in every nested value.
  bool IsWhollyKnown() const;

  // Accessors for known values of the matching kind; other values give the kind's zero value.
  const std::string& AsString() const;
  const Number& AsNumber() const;
  bool AsBool() const;
  const std::vector<Value>& Elements() const;           // list and set
  const std::map<std::string, Value>& Entries() const;  // map and object
  // An object's attribute, or nullptr when it has none of that name.
  const Value* Attribute(const std::string& name) const;

  // Raw equality: same type, same state, equal contents (unknowns are equal to unknowns).
  bool operator==(const Value& other) const;
  bool operator!=(const Value& other) const { return !(*this == other); }

 private:
  enum class State { kNull, kUnknown, kKnown };
  using SharedElements = std::shared_ptr<const std::vector<Value>>;
  using SharedEntries = std::shared_ptr<const std::map<std::string, Value>>;

  Value(Type type, State state) : type_(std::move(type)), state_(state) {}

  Type type_;
  State state_;
  std::variant<std::monostate, std::string, Number, bool, SharedElements, SharedEntries> data_;
};

// An object's attributes looked up in name order, as a walk over a schema's attributes asks for
// them: each lookup goes on from where the one before stopped.
class AttributeCursor {
 public:
  // Over `object`'s attributes; none when it is not a known object.
  explicit AttributeCursor(const Value& object);

  // The attribute `name`, or nullptr when there is none; each name must come after the one of
  // the call before.
  const Value* Next(const std::string& name);

 private:
  const std::map<std::string, Value>* entries_;
  std::map<std::string, Value>::const_iterator at_;
};

}  // namespace schema
