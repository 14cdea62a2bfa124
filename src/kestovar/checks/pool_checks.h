// Plan-time checks of pools: errors for what the service would merge or take other than written
// (two records with one address, an address block in two forms), and warnings for what it would
// take but that does not answer as its author likely meant: overlapping groups of a directional
// pool, a traffic-controller pool that can never fail over or never answers.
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

// Errors: two `rdata` blocks of a traffic-controller pool with one `host`, which the service
// would hold as one record.
schema::Diagnostics TcpoolHostsOnce(const schema::Value& config);
// Errors: an `ips` block of a directional pool that sets more than one of `cidr`, `address` and
// `start`/`end`.
schema::Diagnostics DirpoolAddressForms(const schema::Value& config);

}  // namespace kestovar
