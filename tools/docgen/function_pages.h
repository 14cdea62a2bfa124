// The pages of a provider's functions: docs/functions/<name>.md, each with its example, its
// signature in the host's type constraint syntax and its arguments.
#pragma once

#include <map>
#include <string>

#include "schema/host/function.h"

namespace docgen {

// "string", "list(string)", "object({end=string, start=string})".
std::string TypeConstraint(const schema::Type& type);

// `example` is examples/functions/<name>/function.tf.
std::string FunctionPage(const std::string& provider_name, const std::string& name,
                         const schema::FunctionSignature& signature, const std::string& example);

}  // namespace docgen
