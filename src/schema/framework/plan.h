// Planning: the planned state of a resource from its configuration and prior state, and the
// attribute paths whose change needs a replacement.
#pragma once

#include <vector>

#include "schema/framework/schema.h"
#include "schema/host/diagnostics.h"
#include "schema/host/path.h"
#include "schema/host/value.h"

namespace schema {

// The planned object for `config` (not null), given `prior` (null on create):
// - configured values stay exactly as configured, unknowns included;
// - attributes with a default that are not configured get the default in effect;
// - computed attributes that are not configured keep the prior value, or become unknown when
//   there is no prior object (at the top level) or no matching prior block (inside blocks:
//   list blocks match by index, set blocks by element code);
// - set block elements whose code equals an earlier element's are left out (the first stays);
// - nested block collections are never null.
// Defaults that cannot be resolved are reported in `diags`.
Value PlanObject(const SchemaMap& schema, const Value& config, const Value& prior,
                 Diagnostics& diags);

// The paths of force-new attributes (every non-computed attribute when `all`), descending into
// list blocks by index; a set block is named as a whole when its elements differ in a
// force-new attribute.
std::vector<Path> RequiresReplace(const SchemaMap& schema, const Value& prior, const Value& planned,
                                  bool all);

}  // namespace schema
