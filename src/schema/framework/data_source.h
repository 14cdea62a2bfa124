// Data source schemas built from a resource type's: the attributes that name the object stay
// required inputs, everything else is read from the service.
#pragma once

#include <map>
#include <string>

#include "schema/framework/schema.h"

namespace schema {

// `schema` with every attribute computed only, at every level: no default, validator,
// force-new or item limits; descriptions and element types stay.
SchemaMap ReadOnlySchema(const SchemaMap& schema);

// The data source form of a resource type's schema: the attributes named in `inputs` are
// required (keeping their validators) with the description given there, every other one is
// computed only.
SchemaMap DataSourceSchema(const SchemaMap& schema,
                           const std::map<std::string, std::string>& inputs);

}  // namespace schema
