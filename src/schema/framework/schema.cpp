/*
 * Derives host types, zero values and defaults from attribute declarations. HostType and
 * ObjectType call each other through nested resources, so the type of a block is built from the
 * innermost attributes outwards. Collections of primitives take their type from a table filled on
 * first use, so that equal declarations share one type.
 */
#include "schema/framework/schema.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "schema/framework/resource.h"

namespace schema {

Elem ElemOf(ValueType type) {
  Schema s;
  s.type = type;
  return Elem{std::make_shared<const Schema>(std::move(s)), nullptr};
}

Elem ElemOf(Resource resource) {
  return Elem{nullptr, std::make_shared<const Resource>(std::move(resource))};
}

namespace {

Type collectionOf(ValueType collection, const Type& element) {
  if (collection == ValueType::kList) return Type::List(element);
  if (collection == ValueType::kSet) return Type::Set(element);
  return Type::Map(element);
}

// Lists, sets and maps of primitives, built once: their values share one type, which compares
// equal at a glance.
Type primitiveCollection(ValueType collection, ValueType element) {
  // Initialization of a local static is thread-safe, and the map is never deleted, so it stays
  // usable during process exit. Filling it asks HostType for primitives only, which does not
  // re-enter this function.
  static const auto* const kTypes = [] {
    auto* types = new std::map<std::pair<ValueType, ValueType>, Type>();
    for (ValueType c : {ValueType::kList, ValueType::kSet, ValueType::kMap}) {
      for (ValueType e : {ValueType::kString, ValueType::kInt, ValueType::kBool}) {
        Schema primitive;
        primitive.type = e;
        types->emplace(std::make_pair(c, e), collectionOf(c, primitive.HostType()));
      }
    }
    return types;
  }();
  if (auto it = kTypes->find({collection, element}); it != kTypes->end()) return it->second;
  // An element that is itself a collection lands here. `nested` has no elem of its own, so a list
  // whose element type is kList becomes a list of lists of strings.
  Schema nested;
  nested.type = element;
  return collectionOf(collection, nested.HostType());
}

}  // namespace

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
      // A map ignores elem.resource; with no elem.schema either, ElemType makes it a map of
      // strings.
      if (!elem.resource || type == ValueType::kMap) return primitiveCollection(type, ElemType());
      Type element = ObjectType(elem.resource->schema);
      if (type == ValueType::kList) return Type::List(element);
      return Type::Set(element);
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
      // The empty set carries the declared hash, so elements added later get the codes this
      // attribute uses.
      return Datum(Set(set));
    case ValueType::kMap:
      return Datum(Datum::Map{});
  }
  return Datum();
}

base::Result<Datum> Schema::ResolveDefault() const {
  if (!env_default.empty()) {
    const char* env = std::getenv(env_default.c_str());
    if (env != nullptr && *env != '\0') {
      std::string text = env;
      switch (type) {
        case ValueType::kString:
          return Datum(text);
        case ValueType::kInt: {
          // strtoll leaves errno alone on success, so a stale ERANGE would reject a good number.
          errno = 0;
          char* end = nullptr;
          long long v = std::strtoll(text.c_str(), &end, 10);
          // "abc" leaves `end` at the start and "12x" leaves it at the "x"; both break out to the
          // error below.
          if (errno == ERANGE || end == text.c_str() || *end != '\0') break;
          return Datum(static_cast<int64_t>(v));
        }
        case ValueType::kBool:
          if (text == "true" || text == "1") return Datum(true);
          if (text == "false" || text == "0") return Datum(false);
          break;
        default:
          break;
      }
      // Collections always end here once the variable is non-empty; the fixed default is not used
      // as a fallback for bad text.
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
