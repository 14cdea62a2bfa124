// The identifiers of probes: which texts can address a probe, the identifier a create answer's
// "Location" names, and the placeholder of a probe whose create was never confirmed.
#pragma once

#include <string>

#include "kestovar/probes/probe_resource.h"
#include "ksvrsdk/ksvrsdk.h"

namespace kestovar {

// Why `id` cannot address a probe as the last segment of its path (empty, ".", "..", or
// holding "/", "?" or "#"); empty when it can.
std::string probeIdentifierProblem(const std::string& id);

// The probe identifier that a create answer's "Location" names: the header itself when it is a
// single segment; the last segment of a path or URL that ends in the probe collection of `r`'s
// record set and one identifier; otherwise the header as it is, which probeIdentifierProblem
// then refuses.
std::string probeIDFromLocation(const std::string& location, const probeResource& r);

// The resource type that manages probes of `type` ("PING": "kestovar_probe_ping"); "" for none.
std::string probeTypeFor(const ksvrsdk::ProbeType& type);

// The identifier of a probe whose create may have been carried out without the service naming
// it (the answer was lost, or the probes could not be listed to find it). It holds "/", so it
// is never a probe's own identifier: the read and the delete look such a probe up among the
// record set's probes instead of addressing it.
extern const char kUnconfirmedProbeID[];

}  // namespace kestovar
