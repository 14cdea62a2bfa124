#include "kestovar/probes/probe_schema.h"

#include <fmt/format.h>

#include "base/gofmt.h"
#include "base/log.h"
#include "kestovar/probes/probe_identifier.h"
#include "kestovar/records/common.h"
#include "schema/framework/string_hash.h"

namespace kestovar {

namespace {

using schema::ValueType;

}  // namespace

schema::SchemaMap probeAttributes() {
  return {
      {"zone",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The zone of the record set that carries the probe. Changing it replaces "
                       "the probe.",
        .validate = validateKeyPart()}},
      {"name",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The owner name of the `A` record set that carries the probe. Changing it "
                       "replaces the probe.",
        .validate = validateKeyPart()}},
      {"pool_record",
       {.type = ValueType::kString,
        .optional = true,
        .force_new = true,
        .description = "The record of the pool that the probe checks; none: the whole record set. "
                       "Changing it replaces the probe."}},
      {"threshold",
       {.type = ValueType::kInt,
        .required = true,
        .description = "The probe's threshold, as the service counts it."}},
      {"interval",
       {.type = ValueType::kString,
        .optional = true,
        .default_value = "FIVE_MINUTES",
        .description =
            "How often the probe runs, for example `ONE_MINUTE` or `FIVE_MINUTES`. The service's "
            "own names, passed on as written and not checked by the provider."}},
  };
}

schema::Resource limitBlock() {
  schema::Resource block;
  block.description = "One named limit of the probe with its three levels.";
  block.schema = {
      {"name",
       {.type = ValueType::kString,
        .required = true,
        .description = "The limit's name, for example `lossPercent` or `total`. It identifies "
                       "the block: two blocks with the same name are one limit."}},
      {"warning",
       {.type = ValueType::kInt,
        .required = true,
        .description = "The value from which the service warns."}},
      {"critical",
       {.type = ValueType::kInt,
        .required = true,
        .description = "The value from which the service counts the result as critical."}},
      {"fail",
       {.type = ValueType::kInt,
        .required = true,
        .description = "The value from which the probe fails."}},
  };
  return block;
}

schema::Resource schemaPingProbe() {
  schema::Resource block;
  block.description = "The details of a ping probe.";
  block.schema = {
      {"packets",
       {.type = ValueType::kInt,
        .optional = true,
        .default_value = 3,
        .description = "How many packets each agent sends; `0` leaves it to the service."}},
      {"packet_size",
       {.type = ValueType::kInt,
        .optional = true,
        .default_value = 56,
        .description = "The size of each packet in bytes."}},
      {"limit",
       {.type = ValueType::kSet,
        .optional = true,
        .description = "The probe's limits, one block per name.",
        .elem = schema::ElemOf(limitBlock()),
        .set = hashLimits}},
  };
  return block;
}

schema::ImportForm probeImportForm(const std::string& details_block) {
  return schema::ImportForm{
      .parts = {{"ZONE", "zone"}, {"NAME", "name"}, {"PROBE_ID", ""}},
      .id = [](const std::vector<std::string>& parts) { return parts[2]; },
      .after = [details_block](schema::ResourceData& d, const schema::Meta&) -> base::Status {
        if (auto problem = probeIdentifierProblem(d.Id()); !problem.empty()) {
          return base::Error(fmt::format("the probe identifier {} cannot be imported: {}",
                                         base::GoQuote(d.Id()), problem));
        }
        return d.Set(details_block, schema::Datum::List{schema::Datum::Map{}});
      },
  };
}

int64_t hashLimits(const schema::Datum& element) {
  const auto& m = element.AsMap();
  auto it = m.find("name");
  const std::string name = it == m.end() ? std::string() : it->second.AsString();
  const int64_t hash = schema::HashString(name);
  base::Logf("[INFO] hashLimits(): {} -> {}", name, hash);
  return hash;
}

schema::Set makeSetFromLimits(const ksvrsdk::ProbeLimits& limits) {
  schema::Set set(hashLimits);
  if (!limits) return set;
  for (const auto& [name, limit] : *limits) {
    set.Add(schema::Datum::Map{{"name", name},
                               {"warning", limit.Warning},
                               {"critical", limit.Critical},
                               {"fail", limit.Fail}});
  }
  return set;
}

ksvrsdk::ProbeLimits limitsOfSet(const schema::Set& set) {
  std::map<std::string, ksvrsdk::ProbeDetailsLimitDTO> limits;
  for (const auto& element : set.List()) {
    const auto& m = element.AsMap();
    auto it = m.find("name");
    const std::string name = it == m.end() ? std::string() : it->second.AsString();
    limits[name] = {intOf(m, "warning"), intOf(m, "critical"), intOf(m, "fail")};
  }
  return limits;
}

}  // namespace kestovar
