// List resources (hosts from Terraform 1.14, `terraform query`): a configured provider streams
// the objects of a type that a list block's configuration selects, each with its identity.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "base/result.h"
#include "schema/framework/resource.h"
#include "schema/framework/schema.h"
#include "schema/host/value.h"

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

}  // namespace schema
