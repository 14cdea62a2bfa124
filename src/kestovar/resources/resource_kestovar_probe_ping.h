// kestovar_probe_ping: one PING health probe attached to the "A" record set of an owner name.
// Its agents are an ordered list; its details are at most one `ping_probe` block.
#pragma once

#include <memory>

#include "base/result.h"
#include "kestovar/probes/probe_operations.h"
#include "ksvrsdk/ksvrsdk.h"
#include "schema/framework/datum.h"
#include "schema/framework/resource.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

schema::Resource resourceKestovarProbePing();

base::Status resourceKestovarProbePingCreate(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarProbePingRead(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarProbePingUpdate(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarProbePingDelete(schema::ResourceData& d, const schema::Meta& meta);

// The probe the attributes describe; more than one `ping_probe` block is an error.
base::Result<probeResource> makePingProbeResource(const schema::ResourceData& d);

// The details of one `ping_probe` block, held as a typed record (sent as its encoding).
std::shared_ptr<ksvrsdk::ProbeDetailsDTO> makePingProbeDetails(const schema::Datum::Map& block);

// Writes a probe read from the service. The `ping_probe` block is written only when the
// resource has one: a probe configured without details takes the service's and does not track
// them.
base::Status populateResourceDataFromPingProbe(const ksvrsdk::ProbeInfoDTO& p,
                                               schema::ResourceData& d);

}  // namespace kestovar
