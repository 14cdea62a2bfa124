/*
 * Lists the probes of one A record set and hands each out as a map of plain values. probeObject
 * declares the element's attributes and probeMap fills them, so a name changed in one must change
 * in the other. The read builds the key, checks it, asks the client for the listing, converts the
 * items in order and sets the id last, returning at the first error.
 */
#include "kestovar/data_sources/data_source_kestovar_probes.h"

#include "base/log.h"
#include "kestovar/data_sources/data_source_bridge.h"
#include "kestovar/records/common.h"

namespace kestovar {
namespace {

using schema::ValueType;

schema::Resource probeObject() {
  schema::Resource r;
  r.schema = {
      {"id",
       {.type = ValueType::kString,
        .computed = true,
        .description = "The probe's identifier, the last part of its import text "
                       "`ZONE/NAME/PROBE_ID`."}},
      {"type",
       {.type = ValueType::kString,
        .computed = true,
        .description = "The probe type: `PING`, `HTTP`, `DNS`, `FTP`, `SMTP`, `SMTP_SEND` or "
                       "`TCP`."}},
      {"agents",
       {.type = ValueType::kList,
        .computed = true,
        .description = "The agents that run the probe.",
        .elem = schema::ElemOf(ValueType::kString)}},
      {"interval",
       {.type = ValueType::kString,
        .computed = true,
        .description = "How often the probe runs: `HALF_MINUTE`, `ONE_MINUTE` …"}},
      {"threshold",
       {.type = ValueType::kInt,
        .computed = true,
        .description = "How many agents must fail before the probe fails."}},
      {"pool_record",
       {.type = ValueType::kString,
        .computed = true,
        .description = "The pool record the probe tests; empty for the whole record set."}},
      {"details",
       {.type = ValueType::kString,
        .computed = true,
        .description = "The type's details as the service holds them, as JSON text (decode it "
                       "with `jsondecode`); `null` when there are none."}},
  };
  return r;
}

// Absent agents become an empty list. Absent details become the text `null` rather than an empty
// string, because the schema promises JSON text and `jsondecode` would fail on an empty one.
schema::Datum::Map probeMap(const ksvrsdk::ProbeInfoDTO& p) {
  return schema::Datum::Map{
      {"id", p.ID},
      {"type", p.ProbeType},
      {"agents", stringList(p.Agents.value_or(std::vector<std::string>{}))},
      {"interval", p.Interval},
      {"threshold", p.Threshold},
      {"pool_record", p.PoolRecord},
      {"details", p.Details ? p.Details->MarshalJSON() : std::string("null")},
  };
}

}  // namespace

schema::Resource dataSourceKestovarProbes() {
  schema::Resource r;
  r.description =
      "Lists the probes of the `A` record set of an owner name, with the identifier that "
      "importing one as `kestovar_probe_ping` or `kestovar_probe_http` needs. A record set the "
      "service does not have is an error; one without probes gives an empty list.";
  // The user gives zone and name, and the read fills probes. The read looks all three up by these
  // exact names.
  r.schema = {
      {"zone", keyInput("The zone that holds the record set, for example `example.com.`.")},
      {"name", keyInput("The owner name of the `A` record set, relative to the zone or fully "
                        "qualified.")},
      {"probes",
       {.type = ValueType::kList,
        .computed = true,
        .description = "The probes in the order the service lists them.",
        .elem = schema::ElemOf(probeObject())}},
  };
  r.read = dataSourceKestovarProbesRead;
  return r;
}

base::Status dataSourceKestovarProbesRead(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  // The type is fixed to A, so the schema has no type input. The parts go in as zone, type, name;
  // all are strings, so a swapped pair would still compile.
  const ksvrsdk::RRSetKey key{d.GetString("zone"), "A", d.GetString("name")};
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix("kestovar_probes: ");
  base::Logf("[INFO] kestovar_probes data source read: {}", key.ProbesURI());
  // This listing reports failure in `outcome`, and its items are used only once that is ok.
  auto page = client.value()->Probes.Select(key, "");
  if (!page.outcome.ok()) {
    return listingFailed("kestovar_probes", "record set " + key.URI(), page.outcome.error());
  }
  schema::Datum::List probes;
  for (const auto& p : page.items) probes.emplace_back(probeMap(p));
  if (auto st = d.Set("probes", probes); !st.ok()) {
    return st.error().WithPrefix("kestovar_probes: ");
  }
  d.SetId(key.Name + "." + key.Zone);
  return base::Ok();
}

}  // namespace kestovar
