// List resources (hosts from Terraform 1.14, `terraform query`): a configured provider streams
// the objects of a type that a list block's configuration selects, each with its identity.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "base/result.h"
#include "schema/diagnostics.h"
#include "schema/resource.h"
#include "schema/schema.h"
#include "schema/value.h"

namespace schema {

// One object found: its identity values by attribute name and a name for people.
struct ListedObject {
  std::map<std::string, std::string> identity;
  std::string display_name;
};

// Returns false when no more objects are wanted.
using ListEmit = std::function<bool(const ListedObject& object)>;

// Walks the objects that `config` (of the list schema) selects; an error ends the listing.
using ListFunc =
    std::function<base::Status(const Value& config, const Meta& meta, const ListEmit& emit)>;

struct ListResourceDefinition {
  SchemaMap config;  // the list block's attributes
  ListFunc list;
  std::string description;
};

struct ListResourceRequest {
  std::string type_name;
  Value config;
  bool include_resource_object = false;
  int64_t limit = 0;  // none: no limit
};

struct ListResourceEvent {
  Value identity;
  std::string display_name;
  Value resource_object;  // null unless asked for
  Diagnostics diagnostics;
};

// Returns false when the host wants no more events.
using ListEventSink = std::function<bool(const ListResourceEvent& event)>;

}  // namespace schema
