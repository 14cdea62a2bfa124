#include "kestovar/resources/resource_kestovar_probe_ping.h"

#include <fmt/format.h>

#include "kestovar/checks/config_checks.h"
#include "kestovar/records/common.h"
#include "kestovar/records/dns_forms.h"

namespace kestovar {

namespace {

using schema::ValueType;

const ProbeKind& pingKind() {
  static const ProbeKind kKind{"kestovar_probe_ping", ksvrsdk::kProbeTypePING,
                               makePingProbeResource, populateResourceDataFromPingProbe};
  return kKind;
}

std::vector<std::string> stringsOf(const schema::Datum::List& items) {
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back(item.AsString());
  return out;
}

}  // namespace

schema::Resource resourceKestovarProbePing() {
  schema::Resource r;
  r.description =
      "A ping health probe of a Kestovar zone, attached to the `A` record set of an owner name: "
      "its agents send pings and the service compares the results with the probe's limits.";
  r.schema = probeAttributes();
  r.schema.insert({
      {"agents",
       {.type = ValueType::kList,
        .required = true,
        .description =
            "The agents that run the probe, as the service names them (not checked by the "
            "provider), sent in the order written; a refresh takes the service's order.",
        .elem = schema::ElemOf(ValueType::kString)}},
      {"ping_probe",
       {.type = ValueType::kList,
        .optional = true,
        .description = "At most one block: the ping details. Without it the service's defaults "
                       "apply and are not tracked.",
        .elem = schema::ElemOf(schemaPingProbe())}},
  });
  CompareNamesAsDns(r.schema);
  r.check_config = [](const schema::Value& config) {
    return CheckProbeConfig("kestovar_probe_ping", "ping_probe", config);
  };
  schema::SetImport(r, probeImportForm("ping_probe"));
  r.create = resourceKestovarProbePingCreate;
  r.read = resourceKestovarProbePingRead;
  r.update = resourceKestovarProbePingUpdate;
  r.destroy = resourceKestovarProbePingDelete;
  return r;
}

base::Result<probeResource> makePingProbeResource(const schema::ResourceData& d) {
  probeResource r = probeResourceOf(d);
  r.Agents = stringsOf(d.GetList("agents"));
  r.Type = ksvrsdk::kProbeTypePING;

  auto block = detailsBlockOf(d, "ping_probe");
  if (!block.ok()) return block.error();
  if (*block) r.Details = makePingProbeDetails(**block);
  return r;
}

std::shared_ptr<ksvrsdk::ProbeDetailsDTO> makePingProbeDetails(const schema::Datum::Map& block) {
  ksvrsdk::PingProbeDetailsDTO details;
  details.Packets = intOf(block, "packets");
  details.PacketSize = intOf(block, "packet_size");
  auto limit = block.find("limit");
  details.Limits =
      limitsOfSet(limit == block.end() ? schema::Set(hashLimits) : limit->second.AsSet());
  return std::make_shared<ksvrsdk::ProbeDetailsDTO>(std::move(details));
}

base::Status populateResourceDataFromPingProbe(const ksvrsdk::ProbeInfoDTO& p,
                                               schema::ResourceData& d) {
  schema::Datum::List agents;
  for (const auto& agent : p.Agents.value_or(std::vector<std::string>{})) agents.push_back(agent);
  if (auto st = writeProbeAttributes(p, d, agents); !st.ok()) return st;

  // Without a block the details are the service's to keep, whatever they are (even none).
  if (d.GetList("ping_probe").empty()) return base::Ok();
  auto details = detailsOf(p);
  if (!details.ok()) return details.error();
  auto decoded = (*details)->PingProbeDetails();
  if (!decoded.status.ok()) return undecodableDetails(decoded.status.error(), **details);

  const schema::Datum::Map block{{"packets", decoded.record.Packets},
                                 {"packet_size", decoded.record.PacketSize},
                                 {"limit", makeSetFromLimits(decoded.record.Limits)}};
  if (auto st = d.Set("ping_probe", schema::Datum::List{block}); !st.ok()) {
    return base::Error(fmt::format("ping_probe set failed: {}, from {}", st.error().message(),
                                   goSyntaxBlock(block)));
  }
  return base::Ok();
}

base::Status resourceKestovarProbePingCreate(schema::ResourceData& d, const schema::Meta& meta) {
  return probeCreate(d, meta, pingKind());
}

base::Status resourceKestovarProbePingRead(schema::ResourceData& d, const schema::Meta& meta) {
  return probeRead(d, meta, pingKind());
}

base::Status resourceKestovarProbePingUpdate(schema::ResourceData& d, const schema::Meta& meta) {
  return probeUpdate(d, meta, pingKind());
}

base::Status resourceKestovarProbePingDelete(schema::ResourceData& d, const schema::Meta& meta) {
  return probeDelete(d, meta, pingKind());
}

}  // namespace kestovar
