#include "kestovar/probes/probe_resource.h"

#include <fmt/format.h>

#include "base/gofmt.h"

namespace kestovar {

probeResource probeResourceOf(const schema::ResourceData& d) {
  probeResource r;
  r.Zone = d.GetString("zone");
  r.Name = d.GetString("name");
  r.ID = d.Id();
  r.Interval = d.GetString("interval");
  r.PoolRecord = d.GetString("pool_record");
  r.Threshold = d.GetInt("threshold");
  return r;
}

base::Result<std::optional<schema::Datum::Map>> detailsBlockOf(const schema::ResourceData& d,
                                                               const std::string& name) {
  const schema::Datum::List blocks = d.GetList(name);
  if (blocks.size() > 1) {
    return base::Error(fmt::format("{}: only 0 or 1 blocks alowed, got: {}", name, blocks.size()));
  }
  if (blocks.empty()) return std::optional<schema::Datum::Map>();
  return std::optional<schema::Datum::Map>(blocks.front().AsMap());
}

ksvrsdk::ProbeKey probeResource::Key() const { return ksvrsdk::ProbeKey{Zone, Name, ID}; }

ksvrsdk::RRSetKey probeResource::RRSetKey() const { return Key().RRSetKey(); }

ksvrsdk::ProbeInfoDTO probeResource::ProbeInfoDTO() const {
  ksvrsdk::ProbeInfoDTO p;
  p.ID = ID;
  p.PoolRecord = PoolRecord;
  p.ProbeType = Type;
  p.Interval = Interval;
  p.Agents = Agents;
  p.Threshold = Threshold;
  p.Details = Details;
  return p;
}

std::string probeResource::String() const {
  return fmt::format(
      "{{Name:{} Zone:{} ID:{} Agents:{} Interval:{} PoolRecord:{} Threshold:{} Type:{} "
      "Details:{}}}",
      Name, Zone, ID, base::GoList(Agents), Interval, PoolRecord, Threshold, Type,
      Details ? Details->String() : std::string("<nil>"));
}

std::string probeResource::GoString() const {
  return fmt::format(
      "kestovar.probeResource{{Name:{}, Zone:{}, ID:{}, Agents:{}, Interval:{}, PoolRecord:{}, "
      "Threshold:{}, Type:{}, Details:{}}}",
      base::GoQuote(Name), base::GoQuote(Zone), base::GoQuote(ID), base::GoSyntaxList(Agents),
      base::GoQuote(Interval), base::GoQuote(PoolRecord), Threshold, base::GoQuote(Type),
      Details ? Details->GoString() : std::string("<nil>"));
}

}  // namespace kestovar
