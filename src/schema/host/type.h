// The host's value types: primitives, collections, objects and the dynamic pseudo-type.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace schema {

enum class TypeKind { kString, kNumber, kBool, kList, kSet, kMap, kObject, kDynamic };

class Type {
 public:
  Type() : kind_(TypeKind::kDynamic) {}

  static Type String() { return Type(TypeKind::kString); }
  static Type Number() { return Type(TypeKind::kNumber); }
  static Type Bool() { return Type(TypeKind::kBool); }
  static Type Dynamic() { return Type(TypeKind::kDynamic); }
  static Type List(Type element);
  static Type Set(Type element);
  static Type Map(Type element);
  static Type Object(std::map<std::string, Type> attributes);

  TypeKind kind() const { return kind_; }

  // Element type of a list, set or map; Dynamic for other kinds.
  const Type& element() const;
  // Attribute types of an object; empty for other kinds.
  const std::map<std::string, Type>& attributes() const;

  // The host's JSON type expression, e.g. "string" (with the quotes) or ["list","number"].
  std::string ToJSON() const;
  static base::Result<Type> FromJSON(std::string_view json);

  bool operator==(const Type& other) const;
  bool operator!=(const Type& other) const { return !(*this == other); }

 private:
  explicit Type(TypeKind kind) : kind_(kind) {}

  TypeKind kind_;
  std::shared_ptr<const Type> element_;
  std::shared_ptr<const std::map<std::string, Type>> attributes_;
};

}  // namespace schema
