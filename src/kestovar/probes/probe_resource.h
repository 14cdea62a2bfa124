// The provider-side record of a probe, built from a probe resource's attributes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "ksvrsdk/ksvrsdk.h"
#include "schema/framework/datum.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

// The provider-side record of one probe, built from the attributes for one operation.
struct probeResource {
  std::string Name;
  std::string Zone;
  std::string ID;  // the resource identifier; empty before create
  std::vector<std::string> Agents;
  std::string Interval;
  std::string PoolRecord;
  int64_t Threshold = 0;
  ksvrsdk::ProbeType Type;
  std::shared_ptr<ksvrsdk::ProbeDetailsDTO> Details;  // none: no details block

  ksvrsdk::ProbeKey Key() const;
  // The "A" record set of the owner name: probes always hang below it.
  ksvrsdk::RRSetKey RRSetKey() const;
  // The probe to send; its details are the same holder as the record's.
  ksvrsdk::ProbeInfoDTO ProbeInfoDTO() const;

  // %+v: {Name:app Zone:zone1. ID:… Agents:[a b] … Details:<raw details text>}
  std::string String() const;
  // %#v: kestovar.probeResource{Name:"app", …}
  std::string GoString() const;
};

// The shared attributes and the identifier; the type sets Agents, Type and Details.
probeResource probeResourceOf(const schema::ResourceData& d);
// The one details block `name` of the resource, none, or an error when there are more.
base::Result<std::optional<schema::Datum::Map>> detailsBlockOf(const schema::ResourceData& d,
                                                               const std::string& name);

}  // namespace kestovar
