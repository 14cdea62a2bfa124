// Moves of an object's state from one resource type to another (the host's `moved` blocks
// across types). A move only re-labels the state: the object is rewritten as its new type by
// the next apply. Until then its private data carries a mark that makes a read keep the moved
// state (the object is not yet what the new type reads) and a plan propose an update in place
// even where no configured value changed.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "base/result.h"
#include "schema/framework/schema.h"
#include "schema/host/type.h"
#include "schema/host/value.h"

namespace schema {

struct MoveSource {
  std::string provider_address;  // the source's provider, e.g. "registry.terraform.io/ns/name"
  std::string type_name;
  Value state;  // decoded with the source type's schema
};

// The target state of type `target` (an object type of the target's schema), or an error
// saying why this source cannot become the target.
using MoveFunc = std::function<base::Result<Value>(const MoveSource& source, const Type& target)>;
// By {source type, target type}.
using MoveMap = std::map<std::pair<std::string, std::string>, MoveFunc>;

// The private data of a moved object, and whether private data is that.
std::string MovedPrivate(const std::string& source_type);
bool IsMoved(const std::string& private_data);

// `planned` with every computed attribute but `id` that the configuration leaves unset made
// unknown, so that the host plans the update that rewrites a moved object.
Value PlanRewrite(const SchemaMap& schema, const Value& config, const Value& planned);

// An object of `type` with `attributes` and every other attribute null.
Value ObjectOf(const Type& type, std::map<std::string, Value> attributes);

}  // namespace schema
