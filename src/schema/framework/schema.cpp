/*
 * Derives from an attribute's declaration the host type, the zero value and the default in effect.
 * HostType and ObjectType call each other, which is how blocks nested inside blocks get their full
 * type.
 */
#include "schema/framework/schema.h"

#include <cerrno>
#include <cstdlib>

#include "schema/framework/resource.h"

namespace schema {

// Exactly one of the element's two pointers is set by either overload; Elem::IsBlock goes by
// `resource`.
Elem ElemOf(ValueType type) {
  Schema s;
  s.type = type;
  return Elem{std::make_shared<const Schema>(std::move(s)), nullptr};
}

Elem ElemOf(Resource resource) {
  return Elem{nullptr, std::make_shared<const Resource>(std::move(resource))};
}

// A list of blocks that is computed but not optional is no block here; one that is both computed
// and optional still is.
bool Schema::IsBlock() const {
  return (type == ValueType::kList || type == ValueType::kSet) && elem.IsBlock() &&
         !(computed && !optional);
}

ValueType Schema::ElemType() const { return elem.schema ? elem.schema->type : ValueType::kString; }

Type Schema::HostType() const {
  switch (type) {
    case ValueType::kString:
      return Type::String();
    case ValueType::kInt:
      return Type::Number();
    case ValueType::kBool:
      return Type::Bool();
    case ValueType::kList:
    case ValueType::kSet:
    case ValueType::kMap: {
      Type element;
      // A map never takes its element type from a resource; it falls to the primitive branch,
      // where ElemType gives string when no element schema is set.
      if (elem.resource && type != ValueType::kMap) {
        element = ObjectType(elem.resource->schema);
      } else {
        Schema primitive;
        primitive.type = ElemType();
        element = primitive.HostType();
      }
      if (type == ValueType::kList) return Type::List(element);
      if (type == ValueType::kSet) return Type::Set(element);
      return Type::Map(element);
    }
  }
  return Type::Dynamic();
}

Datum Schema::Zero() const {
  switch (type) {
    case ValueType::kString:
      return Datum(std::string());
    case ValueType::kInt:
      return Datum(0);
    case ValueType::kBool:
      return Datum(false);
    case ValueType::kList:
      return Datum(Datum::List{});
    case ValueType::kSet:
      // The empty set carries the attribute's hash function, so elements added to it later get the
      // codes this attribute expects.
      return Datum(Set(set));
    case ValueType::kMap:
      return Datum(Datum::Map{});
  }
  return Datum();
}

// A variable that is set but does not parse is an error and does not fall back to the fixed
// default; only an unset or empty one does.
base::Result<Datum> Schema::ResolveDefault() const {
  if (!env_default.empty()) {
    const char* env = std::getenv(env_default.c_str());
    if (env != nullptr && *env != '\0') {
      std::string text = env;
      switch (type) {
        case ValueType::kString:
          return Datum(text);
        case ValueType::kInt: {
          errno = 0;
          char* end = nullptr;
          long long v = std::strtoll(text.c_str(), &end, 10);
          // strtoll reports overflow through errno, hence the reset above. Text with no digits
          // leaves `end` at the start, and "12x" leaves it at the "x"; each case breaks out to the
          // error below.
          if (errno == ERANGE || end == text.c_str() || *end != '\0') break;
          return Datum(static_cast<int64_t>(v));
        }
        case ValueType::kBool:
          if (text == "true" || text == "1") return Datum(true);
          if (text == "false" || text == "0") return Datum(false);
          break;
        // Collections cannot be given through the environment, so a non-empty variable for one
        // ends in the error.
        default:
          break;
      }
      return base::Error("the environment variable " + env_default +
                         " does not hold a value of the attribute's kind");
    }
  }
  return default_value;
}

Type ObjectType(const SchemaMap& schema) {
  std::map<std::string, Type> attrs;
  for (const auto& [name, s] : schema) attrs.emplace(name, s.HostType());
  return Type::Object(std::move(attrs));
}

}  // namespace schema
