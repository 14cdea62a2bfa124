// kestovar_rdpool: a resource-distribution pool, an "A" record set whose profile sets the order
// ("ROUND_ROBIN", "FIXED", "RANDOM") in which the service hands out its records.
#pragma once

#include "base/result.h"
#include "kestovar/records/common.h"
#include "schema/framework/resource.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

schema::Resource resourceKestovarRdpool();

base::Status resourceKestovarRdpoolCreate(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarRdpoolRead(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarRdpoolUpdate(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarRdpoolDelete(schema::ResourceData& d, const schema::Meta& meta);

// The "A" record set the attributes describe, with its RDPool profile; never fails.
base::Result<rRSetResource> newRRSetResourceFromRdpool(const schema::ResourceData& d);

}  // namespace kestovar
