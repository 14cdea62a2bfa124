// The schema parts both probe resource types share: the common attributes, the `limit` and
// `ping_probe` blocks with the limits' set, and the import form.
#pragma once

#include <cstdint>
#include <string>

#include "ksvrsdk/ksvrsdk.h"
#include "schema/framework/datum.h"
#include "schema/framework/import.h"
#include "schema/framework/resource.h"
#include "schema/framework/set.h"

namespace kestovar {

// The attributes both probe types share: zone, name and pool_record (each replacing the probe),
// threshold and interval; each type adds its agents and its details block.
schema::SchemaMap probeAttributes();
// The `limit` block: name, warning, critical and fail, all required.
schema::Resource limitBlock();
// The `ping_probe` block: packets (default 3), packet_size (default 56) and a `limit` set.
schema::Resource schemaPingProbe();

// The string hash of the limit block's name alone, logged; the three numbers do not count.
int64_t hashLimits(const schema::Datum& element);
// One limit block per entry of the map, in a set hashed by hashLimits.
schema::Set makeSetFromLimits(const ksvrsdk::ProbeLimits& limits);
// The limits map of a `limit` set, in set order (so the first block of a name stays); present
// also when the set is empty.
ksvrsdk::ProbeLimits limitsOfSet(const schema::Set& set);

// The import of a probe resource type: "ZONE/NAME/PROBE_ID" filling `zone` and `name`, with
// the probe's identifier. A read writes the details block (`details_block`) only when the
// resource has one, so an import starts with one empty block for the read to fill: the
// imported probe then tracks the service's details.
schema::ImportForm probeImportForm(const std::string& details_block);

}  // namespace kestovar
