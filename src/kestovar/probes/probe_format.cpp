/*
 * Copies the plain attributes of a service answer into the resource data and builds the texts used
 * when a probe's details are missing, undecodable or cannot be set. The decoding of a details
 * block itself is left to the populate functions, which start with writeProbeAttributes.
 */
#include "kestovar/probes/probe_format.h"

#include <fmt/format.h>

#include "base/gofmt.h"
#include "kestovar/probes/probe_identifier.h"

namespace kestovar {

base::Status writeProbeAttributes(const ksvrsdk::ProbeInfoDTO& p, schema::ResourceData& d,
                                  const schema::Datum& agents) {
  // The check comes before any write, so a refused answer leaves the plain attributes as they were
  // too.
  if (const std::string problem = probeIdentifierProblem(p.ID); !problem.empty()) {
    return base::Error(fmt::format(
        "the service's answer for probe {} has no usable \"id\" ({}: {}); the identifier is kept",
        base::GoQuote(d.Id()), base::GoQuote(p.ID), problem));
  }
  d.SetId(p.ID);
  return d.SetAll({{"pool_record", p.PoolRecord},
                   {"interval", p.Interval},
                   {"agents", agents},
                   {"threshold", p.Threshold}});
}

base::Result<const ksvrsdk::ProbeDetailsDTO*> detailsOf(const ksvrsdk::ProbeInfoDTO& p) {
  if (!p.Details) {
    return base::Error(fmt::format(
        "ProbeInfo.details missing: the service's answer for probe {} carries no details",
        base::GoQuote(p.ID)));
  }
  // The pointer is borrowed from the holder in p, so it must not be used after p and the other
  // owners of the details are gone.
  return p.Details.get();
}

base::Error undecodableDetails(const base::Error& error, const ksvrsdk::ProbeDetailsDTO& details) {
  return base::Error(fmt::format("ProbeInfo.details could not be unmarshalled: {}, Details: {}",
                                 error.message(), details.GoString()));
}

std::string quotedList(const std::vector<std::string>& ids) {
  std::vector<std::string> quoted;
  for (const auto& id : ids) quoted.push_back(base::GoQuote(id));
  return fmt::format("{}", fmt::join(quoted, ", "));
}

std::string goSyntaxBlock(const schema::Datum::Map& block) {
  std::string out = "map[string]interface {}{";
  bool first = true;
  for (const auto& [name, value] : block) {
    out += (first ? "" : ", ") + base::GoQuote(name) + ":";
    // Only strings are quoted here; the other kinds print through their own ToString. A block with
    // name "a" gives map[string]interface {}{"name":"a"}, and an empty block ends in {}.
    out += value.kind() == schema::Datum::Kind::kString ? base::GoQuote(value.AsString())
                                                        : value.ToString();
    first = false;
  }
  return out + "}";
}

}  // namespace kestovar
