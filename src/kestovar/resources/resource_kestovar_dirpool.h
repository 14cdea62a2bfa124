// kestovar_dirpool: a directional pool, a record set whose records are each served to a geo
// group (region codes) or an IP group (ranges, CIDR blocks, addresses) of requesters. Each
// `rdata` block is one record: its host goes into the record set's rdata, its groups into the
// element at the same position of the DirPool profile's "rdataInfo"; the `no_response` block
// becomes the profile's "noResponse".
#pragma once

#include <cstdint>
#include <optional>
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

schema::Resource resourceKestovarDirpool();

base::Status resourceKestovarDirpoolCreate(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarDirpoolRead(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarDirpoolUpdate(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarDirpoolDelete(schema::ResourceData& d, const schema::Meta& meta);

// The record set the attributes describe, with its DirPool profile. Fails when a block holds
// more than one `no_response`, `ip_info` or `geo_info` block, or a group does not decode.
base::Result<rRSetResource> makeDirpoolRRSetResource(const schema::ResourceData& d);

// One DPRDataInfo per listed `rdata` element, in order; the first failure ends it.
base::Result<std::vector<ksvrsdk::DPRDataInfo>> makeDirpoolRdataInfos(
    const schema::Datum::List& rdata);

// The DPRDataInfo of one `rdata` or `no_response` block. The IP group is checked before the
// geo group, so when both are wrong the IP group's error is the one reported.
base::Result<ksvrsdk::DPRDataInfo> makeDirpoolRdataInfo(const schema::Datum::Map& block);

// The group of one geo or IP block; the code or address list is always present (empty when the
// block has none). On failure *info holds what was built before it.
base::Status makeGeoInfo(const schema::Datum::Map& block, ksvrsdk::GeoInfo* info);
base::Status makeIPInfo(const schema::Datum::Map& block, ksvrsdk::IPInfo* info);

// Writes ttl, hostname, description, conflict_resolve and rdata from the service's record set,
// and a configured no_response that the service no longer holds as configured; zone, name and
// type keep their configured values.
base::Status populateResourceFromDirpool(schema::ResourceData& d, const ksvrsdk::RRSet& r);

// One `rdata` map per element of `infos`, host i taken from `rdata` i; rdata beyond the infos
// are left out. Fails, naming both counts, when there are more infos than rdata.
base::Result<schema::Datum::List> zipDirpoolRData(const std::vector<std::string>& rdata,
                                                  const std::vector<ksvrsdk::DPRDataInfo>& infos);

// The set of the maps of zipDirpoolRData, hashed by hashRdatas.
base::Result<schema::Set> makeSetFromDirpoolRdata(const std::vector<std::string>& rdata,
                                                  const std::vector<ksvrsdk::DPRDataInfo>& infos);

// The `ip_info` / `geo_info` block list of a group: empty when absent, else its one map.
schema::Datum::List mapFromIPInfos(const std::optional<ksvrsdk::IPInfo>& info);
schema::Datum::List mapFromGeoInfos(const std::optional<ksvrsdk::GeoInfo>& info);

// The `ips` set of an IP group: one address-block map (all four keys) per entry.
schema::Set makeSetFromIPAddrDTOs(const std::vector<ksvrsdk::IPAddrDTO>& ips);

// The string hash of "start-end-cidr-address"; logs "[DEBUG] hashIPInfoIPs(): %v -> %v".
int64_t hashIPInfoIPs(const schema::Datum& block);

}  // namespace kestovar
