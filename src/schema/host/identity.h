// Resource identity (hosts from Terraform and OpenTofu 1.12): the few values that name an object
// for good, derived from its state in every answer, and the import text they stand for. Every
// identity attribute is a string, required for import, and named as the state attribute it
// comes from ("id" for the identifier); their order is the order of the type's import text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "schema/host/type.h"
#include "schema/host/value.h"

namespace schema {

struct IdentityAttribute {
  std::string name;
  std::string description;
};

struct IdentitySchema {
  int64_t version = 0;
  std::vector<IdentityAttribute> attributes;
};

// An object of strings, one per attribute.
Type IdentityType(const IdentitySchema& schema);

// The identity of `state`; null when the state is not known or one of the values is unset.
Value IdentityOf(const IdentitySchema& schema, const Value& state);

// The identity of the given values, by attribute name; null when one is missing or empty.
Value IdentityFrom(const IdentitySchema& schema, const std::map<std::string, std::string>& values);

// The import text the identity stands for: its values joined by "/", in order; an error naming
// the first attribute that is null or empty.
base::Result<std::string> ImportTextOf(const IdentitySchema& schema, const Value& identity);

}  // namespace schema
