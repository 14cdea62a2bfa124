// The create, read, update and delete of the probe resource types on the change engine, each
// type bringing its builder, its details mapping and its name.
#pragma once

#include <functional>
#include <string>

#include "base/result.h"
#include "kestovar/probes/probe_format.h"
#include "kestovar/probes/probe_identifier.h"
#include "kestovar/probes/probe_resource.h"
#include "kestovar/probes/probe_schema.h"
#include "ksvrsdk/ksvrsdk.h"
#include "schema/framework/resource.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

// What a probe resource type brings to the shared operations.
struct ProbeKind {
  std::string type_name;  // "kestovar_probe_ping"
  ksvrsdk::ProbeType type;
  std::function<base::Result<probeResource>(const schema::ResourceData&)> make;
  std::function<base::Status(const ksvrsdk::ProbeInfoDTO&, schema::ResourceData&)> populate;
};

// Create: list the record set's probes, POST the probe, take the identifier from the "Location"
// header, then read. When the header names no usable identifier, or the request failed with an
// unknown outcome, the new probe is looked up among the record set's probes: the one probe that
// was not there before and holds what was sent is taken (the create succeeds with a warning);
// otherwise the create fails and the probe is kept as kUnconfirmedProbeID. A create whose task
// was named but not seen finished takes nothing: the task is kept for the next read to ask.
base::Status probeCreate(schema::ResourceData& d, const schema::Meta& meta, const ProbeKind& kind);
// Read: a missing probe clears the identifier; a probe of another type is an error naming the
// type to use. An unconfirmed probe takes the identifier of the probe its task made, else of the
// one new probe like it; while that is not known the read fails.
base::Status probeRead(schema::ResourceData& d, const schema::Meta& meta, const ProbeKind& kind);
// Update: PUT the whole probe, then read. Without a details block the details go back as the
// service holds them.
base::Status probeUpdate(schema::ResourceData& d, const schema::Meta& meta, const ProbeKind& kind);
// Delete: an unconfirmed probe deletes the probe its create made; none is nothing to delete.
base::Status probeDelete(schema::ResourceData& d, const schema::Meta& meta, const ProbeKind& kind);

}  // namespace kestovar
