/*
 * Reads record sets in two ways: one by its full key, or those of a zone narrowed by type and
 * name. Both schemas start from recordSetOutputs and both reads shape a record set with
 * recordSetObject, so the two report a record set in the same form. The single read treats a
 * missing record set as an error, while the zone read accepts a not-found answer. The type and
 * name filters are applied here, after the zone's listing has been fetched, so a narrow filter
 * does not shorten the listing.
 */
#include "kestovar/data_sources/data_source_kestovar_record.h"

#include <fmt/format.h>

#include "base/log.h"
#include "kestovar/data_sources/data_source_bridge.h"
#include "kestovar/records/common.h"
#include "kestovar/resources/resource_kestovar_record.h"
#include "ksvrsdk/request_error.h"

namespace kestovar {
namespace {

using schema::ValueType;

constexpr const char* kPoolDescription =
    "The kind of pool the record set is: `tcpool`, `rdpool`, `dirpool` or `sbpool`; empty for "
    "a plain record set.";

// What both data sources tell of one record set, beside its key.
schema::SchemaMap recordSetOutputs() {
  return {
      {"rdata",
       {.type = ValueType::kList,
        .computed = true,
        .description = "The record data in the order the service lists it; `TXT` texts without "
                       "their quotes, as `kestovar_record` takes them.",
        .elem = schema::ElemOf(ValueType::kString)}},
      {"ttl",
       {.type = ValueType::kInt, .computed = true, .description = "The time to live in seconds."}},
      {"hostname",
       {.type = ValueType::kString,
        .computed = true,
        .description = "The fully qualified name of the record set."}},
      {"pool", {.type = ValueType::kString, .computed = true, .description = kPoolDescription}},
  };
}

// The record data as kestovar_record writes it: TXT entries without their JSON quotes.
std::vector<std::string> rdataOf(const ksvrsdk::RRSet& rrset) {
  // A record set without record data gives an empty list, not an error.
  std::vector<std::string> rdata = rrset.RData.value_or(std::vector<std::string>{});
  if (ksvrsdk::PlainRRType(rrset.RRType) != "TXT") return rdata;
  // The entry `"hello"` becomes `hello`. One that cannot be decoded stays as the service sent it,
  // so a single odd text does not fail the read.
  for (auto& entry : rdata) {
    if (auto text = decodeTXTEntry(entry); text.ok()) entry = *text;
  }
  return rdata;
}

// A fully qualified name without its final dot, so that "example.com" and "example.com." match.
std::string withoutFinalDot(std::string name) {
  // The empty check comes first because back() on an empty string is undefined. At most one dot
  // goes: `example.com.` becomes `example.com`.
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

// `zone` is the text the user configured, passed on as is and also used to build the hostname. The
// name is the one the service reports, and the type goes through PlainRRType.
schema::Datum::Map recordSetObject(const ksvrsdk::RRSet& rrset, const std::string& zone) {
  return schema::Datum::Map{
      {"zone", zone},
      {"name", rrset.OwnerName},
      {"type", ksvrsdk::PlainRRType(rrset.RRType)},
      {"rdata", stringList(rdataOf(rrset))},
      {"ttl", rrset.TTL},
      {"hostname", hostnameOf(rrset.OwnerName, zone)},
      {"pool", poolKindOf(rrset.Profile)},
  };
}

}  // namespace

schema::Resource dataSourceKestovarRecord() {
  schema::Resource r;
  r.description =
      "Reads one record set of a Kestovar zone by zone, owner name and type: its record data, "
      "TTL and, for a pool, which kind of pool it is. A record set the service does not have "
      "is an error.";
  r.schema = recordSetOutputs();
  // The key attributes are added here as inputs, while dataSourceKestovarRecords adds the same
  // three names as computed ones, which is why recordSetOutputs leaves them out.
  r.schema.insert({
      {"zone", keyInput("The zone that holds the record set, for example `example.com.`.")},
      {"name", keyInput("The owner name: relative to the zone (`www`) or fully qualified.")},
      {"type", keyInput("The record type, for example `A`, `CNAME` or `TXT`.")},
  });
  r.read = dataSourceKestovarRecordRead;
  return r;
}

base::Status dataSourceKestovarRecordRead(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  const ksvrsdk::RRSetKey key{d.GetString("zone"), d.GetString("type"), d.GetString("name")};
  base::Logf("[INFO] kestovar_record data source read: {}", key.URI());
  auto found = readRecordSet(**client, key, "kestovar_record: ", kFromSnapshot);
  if (!found.ok()) return found.error();
  // Two levels: the result tells whether the read worked, the optional inside it whether the
  // record set exists. Both must be checked before the double star below.
  if (!found->has_value()) {
    return dataSourceNotFound("kestovar_record", "record set " + key.URI());
  }
  schema::Datum::Map object = recordSetObject(**found, key.Zone);
  // Only the outputs are written. Zone, name and type in the map are passed over, so the user's
  // spelling of the key stays in d. An output added to recordSetOutputs must be added here too.
  for (const char* attribute : {"rdata", "ttl", "hostname", "pool"}) {
    if (auto st = d.Set(attribute, object[attribute]); !st.ok()) return st;
  }
  d.SetId(fmt::format("{}.{}/{}", key.Name, key.Zone, key.Type));
  return base::Ok();
}

schema::Resource dataSourceKestovarRecords() {
  schema::Resource record;
  record.schema = recordSetOutputs();
  record.schema.insert({
      {"zone", {.type = ValueType::kString, .computed = true, .description = "The zone."}},
      {"name",
       {.type = ValueType::kString,
        .computed = true,
        .description = "The owner name as the service lists it."}},
      {"type", {.type = ValueType::kString, .computed = true, .description = "The record type."}},
  });

  schema::Resource r;
  r.description =
      "Lists the record sets of a Kestovar zone, all pages, optionally only those of one type "
      "or owner name. A zone without such record sets gives an empty list.";
  r.schema = {
      {"zone", keyInput("The zone whose record sets are listed, for example `example.com.`.")},
      {"type",
       {.type = ValueType::kString,
        .optional = true,
        .description = "Only record sets of this type (`A`, `CNAME` …); all types when left out."}},
      {"name",
       {.type = ValueType::kString,
        .optional = true,
        .description = "Only the record sets of this owner name, relative to the zone or fully "
                       "qualified; all names when left out."}},
      {"records",
       {.type = ValueType::kList,
        .computed = true,
        .description = "The record sets in the order the service lists them.",
        .elem = schema::ElemOf(std::move(record))}},
  };
  r.read = dataSourceKestovarRecordsRead;
  return r;
}

base::Status dataSourceKestovarRecordsRead(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  const std::string zone = d.GetString("zone");
  const std::string type = d.GetString("type");
  const std::string name = d.GetString("name");
  const ksvrsdk::RRSetKey key{zone, "", ""};
  // The listing key has no type or name, so ANY fills both places and the check can judge the
  // zone.
  if (auto st = checkRecordSetKey(ksvrsdk::RRSetKey{zone, "ANY", "ANY"}); !st.ok()) {
    return st.error().WithPrefix("kestovar_records: ");
  }
  base::Logf("[INFO] kestovar_records data source read: {}", key.URI());
  // One listing of the whole zone, shared with the record-set reads of the same plan; the
  // service answers not-found for a zone without record sets.
  auto listing = client.value()->RRSets.SelectZoneForRead(zone);
  if (!listing.status.ok() && !ksvrsdk::IsNotFound(listing.status.error())) {
    return listingFailed("kestovar_records", "the record sets of " + key.URI(),
                         listing.status.error());
  }
  // The wanted name and each listed one go through the same two steps, so that a relative and a
  // fully qualified spelling can match. An empty name turns this filter off.
  const std::string wanted = name.empty() ? "" : withoutFinalDot(hostnameOf(name, zone));
  schema::Datum::List records;
  for (const auto& rrset : listing.items) {
    // Both filters must hold when both are given. The comparison is exact, so the type `a` does
    // not match `A`.
    if (!type.empty() && ksvrsdk::PlainRRType(rrset.RRType) != type) continue;
    if (!wanted.empty() && withoutFinalDot(hostnameOf(rrset.OwnerName, zone)) != wanted) continue;
    records.emplace_back(recordSetObject(rrset, zone));
  }
  if (auto st = d.Set("records", records); !st.ok()) {
    return st.error().WithPrefix("kestovar_records: ");
  }
  d.SetId(zone);
  return base::Ok();
}

}  // namespace kestovar
