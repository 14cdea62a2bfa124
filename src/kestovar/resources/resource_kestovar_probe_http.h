// kestovar_probe_http: one HTTP health probe attached to the "A" record set of an owner name.
// Its agents are a set; its details are at most one `http_probe` block of transactions, each
// with its own limits, and optional total limits.
#pragma once

#include <memory>

#include "base/result.h"
#include "kestovar/probes/probe_operations.h"
#include "ksvrsdk/ksvrsdk.h"
#include "schema/framework/datum.h"
#include "schema/framework/resource.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

schema::Resource resourceKestovarProbeHTTP();

base::Status resourceKestovarProbeHTTPCreate(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarProbeHTTPRead(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarProbeHTTPUpdate(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarProbeHTTPDelete(schema::ResourceData& d, const schema::Meta& meta);

// The `http_probe` block: a `transaction` list and a `total_limits` list.
schema::Resource schemaHTTPProbe();

// The probe the attributes describe, agents in set order; more than one `http_probe` block is
// an error.
base::Result<probeResource> makeHTTPProbeResource(const schema::ResourceData& d);

// The details of one `http_probe` block: transactions in list order (an empty list when there
// is none) and the first `total_limits` block, if any.
std::shared_ptr<ksvrsdk::ProbeDetailsDTO> makeHTTPProbeDetails(const schema::Datum::Map& block);

// Writes a probe read from the service. The `http_probe` block is written only when the
// resource has one; `total_limits` blocks after the first, which are never sent, stay as they
// are.
base::Status populateResourceDataFromHTTPProbe(const ksvrsdk::ProbeInfoDTO& p,
                                               schema::ResourceData& d);

}  // namespace kestovar
