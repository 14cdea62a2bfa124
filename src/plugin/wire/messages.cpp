/*
 * Turns type kinds into words and puts a step of a value's path before an error. The codecs add
 * these steps as their recursion unwinds, so the outermost comes first: `attribute "tags": element
 * 3: expected string, got integer`.
 */
#include "plugin/wire/messages.h"

#include <fmt/format.h>

namespace plugin::wire {

const char* TypeKindName(schema::TypeKind kind) {
  switch (kind) {
    case schema::TypeKind::kString:
      return "string";
    case schema::TypeKind::kNumber:
      return "number";
    case schema::TypeKind::kBool:
      return "bool";
    case schema::TypeKind::kList:
      return "list";
    case schema::TypeKind::kSet:
      return "set";
    case schema::TypeKind::kMap:
      return "map";
    case schema::TypeKind::kObject:
      return "object";
    case schema::TypeKind::kDynamic:
      return "dynamic";
  }
  // Reached only when `kind` holds none of the values listed above.
  return "value";
}

base::Error AtAttribute(const base::Error& error, const std::string& name) {
  return error.WithPrefix(fmt::format("attribute \"{}\": ", name));
}

base::Error AtElement(const base::Error& error, size_t index) {
  return error.WithPrefix(fmt::format("element {}: ", index));
}

base::Error AtKey(const base::Error& error, const std::string& key) {
  return error.WithPrefix(fmt::format("key \"{}\": ", key));
}

}  // namespace plugin::wire
