// Checks of configured values against the attribute schema, and the resolution of the
// provider block (configured value, else environment default, else fixed default).
#pragma once

#include "schema/framework/schema.h"
#include "schema/host/diagnostics.h"
#include "schema/host/value.h"

namespace schema {

// Runs the validators, whole-number and item-count checks on the known values of `config`,
// at every level, with the attribute's path on each diagnostic. Unknown values are skipped. For
// null values with a default, an environment variable that does not fit the kind is
// reported, and so is a required attribute (which the host sees as optional) with no default
// in effect.
Diagnostics ValidateConfig(const SchemaMap& schema, const Value& config);

struct ResolvedConfig {
  Value config;  // an object of the schema's type
  Diagnostics diagnostics;
};

// The provider block with its defaults in effect; required attributes that stay null are
// reported, and so are values not known yet unless `allow_unknown` (they then stay unknown).
ResolvedConfig ResolveProviderConfig(const SchemaMap& schema, const Value& config,
                                     bool allow_unknown);

// The diagnostic of a required attribute that has no value; it names the environment variable
// that could have given one, when there is such a variable.
Diagnostic MissingRequired(const Path& path, const std::string& env_default = {});

}  // namespace schema
