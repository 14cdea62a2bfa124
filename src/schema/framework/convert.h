// Conversions between the host's Values and the Datums that resource operations see, driven
// by the attribute schema.
#pragma once

#include <string>

#include "base/result.h"
#include "schema/framework/datum.h"
#include "schema/framework/schema.h"
#include "schema/host/value.h"

namespace schema {

// The Datum of a value: null and unknown values give the kind's zero, nested blocks give maps
// holding every attribute of the block, sets are built with the schema's hash function.
Datum ValueToDatum(const Schema& s, const Value& v);
Datum::Map ObjectToDatum(const SchemaMap& schema, const Value& object);

// Checks that `d` fits the attribute's kind and brings it into the shape Get returns: lists
// given for sets become sets with the schema's hash, block maps get every attribute.
// Nil stays nil. `key` names the attribute in the error.
base::Result<Datum> NormalizeDatum(const Schema& s, const Datum& d, const std::string& key);

// The value of a written Datum, using `base` (the value the host holds, possibly null or
// unknown) for two things: a zero Datum written where the base is null stays null (unless the
// attribute has a default: planning never leaves those null, so a null there would differ from
// every later plan, as after an import), and a result equal to the base comes back as the base
// itself (same number text, same set order). Nested block collections are never null. Below an
// unknown base every part counts as unknown, so zeros written there are kept.
Value DatumToValue(const Schema& s, const Datum& d, const Value& base);

// The value of `d` alone (a zero Datum gives a zero value, not null).
Value NewValue(const Schema& s, const Datum& d);

// `v` ready to be returned as state: unknowns become null and null nested block collections
// become empty, at every level.
Value SettleValue(const Schema& s, const Value& v);
Value SettleObject(const SchemaMap& schema, const Value& object);

}  // namespace schema
