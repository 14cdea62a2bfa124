// The comparisons the resource types declare in their schema tables, so that a value that
// differs from the state only in form (as DNS compares it) plans nothing and is kept as
// configured when the service answers in its own form.
#pragma once

#include "schema/framework/schema.h"

namespace kestovar {

// `zone` equal as names; `name` equal as the same owner in its zone (relative or absolute,
// letter case, trailing dot).
void CompareNamesAsDns(schema::SchemaMap& schema);

// A `ttl` held as decimal text: equal when the numbers are.
schema::SameInFormFunc SameTTLText();

// A set of record-data strings of the type named by the object's `type` attribute.
schema::SameInFormFunc SameRdataStrings();

// One record's data of the type named by the object's `type` attribute.
schema::SameInFormFunc SameRdataText();

// A set of record blocks identified by their `host`, a record of the object's `type`: equal when
// the blocks pair up with hosts equal as record data and every other attribute equal.
schema::SameInFormFunc SameRdataBlocks();

}  // namespace kestovar
