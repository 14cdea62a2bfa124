// Keeping the form of values that differ only in form: the prior form in a plan, the form
// held before in what a read or an apply returns.
#pragma once

#include "schema/framework/schema.h"
#include "schema/host/value.h"

namespace schema {

// `fresh` with each top-level attribute that has a SameInFormFunc, and that differs from its
// value in `kept` only in form, taken from `kept`. Attributes that are not wholly known on both
// sides stay as `fresh` has them; so does `fresh` when either object is not known.
Value KeepForm(const SchemaMap& schema, const Value& kept, const Value& fresh);

}  // namespace schema
