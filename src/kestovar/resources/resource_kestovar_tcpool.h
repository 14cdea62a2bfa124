// kestovar_tcpool: a traffic-controller pool, an "A" record set whose profile gives each record
// a state, a priority, a weight, a threshold and probe settings, with an optional backup record.
// Each `rdata` block is one record: its host goes into the record set's rdata, the rest into
// the element at the same position of the profile's "rdataInfo".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "kestovar/records/common.h"
#include "ksvrsdk/profile.h"
#include "schema/framework/datum.h"
#include "schema/framework/resource.h"
#include "schema/framework/resource_data.h"
#include "schema/framework/set.h"

namespace kestovar {

schema::Resource resourceKestovarTcpool();

base::Status resourceKestovarTcpoolCreate(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarTcpoolRead(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarTcpoolUpdate(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarTcpoolDelete(schema::ResourceData& d, const schema::Meta& meta);

// The "A" record set the attributes describe, with its TCPool profile; never fails.
base::Result<rRSetResource> newRRSetResourceFromTcpool(const schema::ResourceData& d);

// The per-record states of the blocks, in the blocks' order.
std::vector<ksvrsdk::SBRDataInfo> unzipRdataInfos(const schema::Datum::List& blocks);

// One block per element of `infos`, host i taken from `rdata` i; rdata beyond the infos are
// left out. Fails, naming both counts, when there are more infos than rdata.
base::Result<schema::Datum::List> zipRData(const std::vector<std::string>& rdata,
                                           const std::vector<ksvrsdk::SBRDataInfo>& infos);

// The set of the blocks of zipRData, hashed by hashRdatas.
base::Result<schema::Set> makeSetFromRdata(const std::vector<std::string>& rdata,
                                           const std::vector<ksvrsdk::SBRDataInfo>& infos);

// The string hash of the block's host alone, so that a block keeps its identity and place in
// the set when any other field changes.
int64_t hashRdatas(const schema::Datum& block);

}  // namespace kestovar
