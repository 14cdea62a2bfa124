// The life of a probe whose create was never confirmed: it is held as kUnconfirmedProbeID with
// the probes seen before its create and the task of its create, and settled by the next read or
// delete through that task while the service knows it, else among the record set's probes by the
// change engine's claim rule (created_by_task.h).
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

// The identifier of the probe that an applied create answer (or its task's result) names in its
// "Location" header, or why it names none usable.
base::Result<std::string> probeNamedBy(const ksvrsdk::Outcome& created, const probeResource& r);

// The record set's probes, each with whether it holds what `r` describes; the service's
// not-found answer when the record set does not exist.
Survey surveyProbes(const ksvrsdk::Client& client, const probeResource& r);

// The read of a probe held as kUnconfirmedProbeID: the probe its create made (named by its task,
// else the one new probe like it) becomes this resource (`populate` writes it); a task that made
// nothing or a record set that is gone clears it; a task not finished or several new probes like
// it are an error, so that no delete or create follows (the host replaces a tainted object
// without handing its delete the private data this needs); otherwise it stays unconfirmed.
base::Status readUnconfirmedProbe(
    const ksvrsdk::Client& client, const probeResource& r, schema::ResourceData& d,
    const std::string& type_name,
    const std::function<base::Status(const ksvrsdk::ProbeInfoDTO&, schema::ResourceData&)>&
        populate);

// The probe an unconfirmed create made, for its delete: its identifier, "" when there is none
// to delete, or an error when it is not known yet or its task or the probes could not be read.
base::Result<std::string> unconfirmedProbeToDelete(const ksvrsdk::Client& client,
                                                   const probeResource& r,
                                                   const schema::ResourceData& d,
                                                   const std::string& type_name);

}  // namespace kestovar
