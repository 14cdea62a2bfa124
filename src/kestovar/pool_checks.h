// Plan-time warnings about pools the service would take but that do not answer as their author
// likely meant: overlapping groups of a directional pool, a traffic-controller pool that can
// never fail over or never answers.
#pragma once

#include "schema/host/diagnostics.h"
#include "schema/host/value.h"

namespace kestovar {

// A directional pool (`kestovar_dirpool` configuration): a region code in two geo groups, IP
// ranges or addresses of two IP groups that overlap, no group for all other requesters.
schema::Diagnostics DirpoolGroupWarnings(const schema::Value& config);

// A traffic-controller pool (`kestovar_tcpool` configuration): a failover delay without a backup
// record, every record forced inactive.
schema::Diagnostics TcpoolWarnings(const schema::Value& config);

}  // namespace kestovar
