// The life of a probe whose create was never confirmed: it is held as kUnconfirmedProbeID with
// the probes seen before its create, and found among the record set's probes by the next read
// or delete, by the change engine's claim rule.
#pragma once

#include <functional>
#include <string>

#include "base/result.h"
#include "kestovar/change/change_engine.h"
#include "kestovar/probes/probe_resource.h"
#include "ksvrsdk/ksvrsdk.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

// The private data key of the probes seen before an unconfirmed create.
inline constexpr const char* kProbesBefore = "probes_before";

// Whether the probe the service holds is the one `r` describes, as far as its answer can tell:
// the same type, interval, threshold, pool record and agents (in any order), a usable
// identifier, and every member of the sent details (none sent: whatever the service holds).
bool probeHoldsWhatWasSent(const ksvrsdk::ProbeInfoDTO& found, const probeResource& r);

// The record set's probes, each with whether it holds what `r` describes; the service's
// not-found answer when the record set does not exist.
Survey surveyProbes(const ksvrsdk::Client& client, const probeResource& r);

// The read of a probe held as kUnconfirmedProbeID: the one new probe like it becomes this
// resource (`populate` writes it); a record set that is gone clears it; otherwise it stays
// unconfirmed (its create may still be under way at the service).
base::Status readUnconfirmedProbe(
    const ksvrsdk::Client& client, const probeResource& r, schema::ResourceData& d,
    const std::string& type_name,
    const std::function<base::Status(const ksvrsdk::ProbeInfoDTO&, schema::ResourceData&)>&
        populate);

// The probe an unconfirmed create made, for its delete: its identifier, "" when there is none
// to delete, or an error when several new probes are like it or listing them failed.
base::Result<std::string> unconfirmedProbeToDelete(const ksvrsdk::Client& client,
                                                   const probeResource& r,
                                                   const schema::ResourceData& d,
                                                   const std::string& type_name);

}  // namespace kestovar
