// What the probe resource types write from the service's probes, and the texts of their
// decoding errors.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "ksvrsdk/ksvrsdk.h"
#include "schema/framework/datum.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

// The first step of every populate function: the identifier from the answer's "id" and the
// plain attributes pool_record, interval, agents (as given) and threshold. Fails, leaving the
// identifier as it is, when the answer's "id" cannot be an identifier.
base::Status writeProbeAttributes(const ksvrsdk::ProbeInfoDTO& p, schema::ResourceData& d,
                                  const schema::Datum& agents);
// The answer's details holder; an error naming the probe when the answer has none.
base::Result<const ksvrsdk::ProbeDetailsDTO*> detailsOf(const ksvrsdk::ProbeInfoDTO& p);
// "ProbeInfo.details could not be unmarshalled: %v, Details: %#v"
base::Error undecodableDetails(const base::Error& error, const ksvrsdk::ProbeDetailsDTO& details);
// The identifiers quoted and joined: "\"a\", \"b\"".
std::string quotedList(const std::vector<std::string>& ids);
// %#v of a block's attribute map, for the "set failed" errors.
std::string goSyntaxBlock(const schema::Datum::Map& block);

}  // namespace kestovar
