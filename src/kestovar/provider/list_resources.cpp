/*
 * Builds one list function per resource type, each a closure that walks the record sets of the
 * configured zone and hands matches to the caller's emit callback. zoneRecordSets does the shared
 * part: it gets the client, checks the zone and fetches the listing. Record sets and pools are
 * then told apart by their profile through kindOf, while probes need a further request for each
 * "A" record set. When emit returns false the walk ends early and still counts as a success.
 */
#include "kestovar/provider/list_resources.h"

#include <fmt/format.h>

#include "kestovar/functions/dns_name.h"
#include "kestovar/records/common.h"

namespace kestovar {

namespace {

using schema::ListedObject;
using schema::Value;

// The kind of a listed record set by its profile's "@context" (the schema host is a setting,
// so the document name decides): "" for a plain record set.
std::string kindOf(const ksvrsdk::RRSet& rrset) {
  // A record set without a profile belongs to the kestovar_record list.
  if (rrset.Profile.is_null()) return "kestovar_record";
  auto context = ksvrsdk::GetContext(rrset.Profile);
  // An unreadable context is not an error: the record set matches none of the listed types and is
  // passed over.
  if (!context.ok()) return "";
  for (const auto& [suffix, type] : {std::pair{"/TCPool.jsonschema", "kestovar_tcpool"},
                                     {"/RDPool.jsonschema", "kestovar_rdpool"},
                                     {"/DirPool.jsonschema", "kestovar_dirpool"}}) {
    const std::string s = suffix;
    // The size test comes first because the subtraction would wrap around for a context shorter
    // than the suffix. The slash in the suffix makes the whole document name count, so one ending
    // in "/OtherTCPool.jsonschema" does not match.
    if (context->size() >= s.size() &&
        context->compare(context->size() - s.size(), s.size(), s) == 0) {
      return type;
    }
  }
  return "";
}

// The owner name as a configuration writes it: relative to the zone, the zone's own name for
// its apex.
std::string ownerName(const std::string& owner, const std::string& zone) {
  auto relative = functions::RelativeName(owner, zone);
  if (!relative.ok() || *relative == "@") return owner;
  return *relative;
}

std::string zoneOf(const Value& config) {
  const Value* zone = config.IsKnown() ? config.Attribute("zone") : nullptr;
  return zone != nullptr && zone->IsKnown() ? zone->AsString() : "";
}

base::Result<ksvrsdk::Listing<ksvrsdk::RRSet>> zoneRecordSets(const Value& config,
                                                              const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  const ksvrsdk::RRSetKey key{zoneOf(config), "", ""};
  // Checked before the request, so a bad zone is reported without asking the service.
  if (auto st = checkKeyPart("zone", key.Zone); !st.ok()) return st.error();
  auto listing = (*client)->RRSets.Select(key);
  if (!listing.status.ok()) return listing.status.error().WithPrefix("listing the zone failed: ");
  return listing;
}

schema::ListFunc recordSets(const std::string& type_name) {
  // The type name is captured by value because the closure outlives this call.
  return [type_name](const Value& config, const schema::Meta& meta,
                     const schema::ListEmit& emit) -> base::Status {
    auto listing = zoneRecordSets(config, meta);
    if (!listing.ok()) return listing.error();
    const std::string zone = zoneOf(config);
    for (const auto& rrset : listing->items) {
      if (kindOf(rrset) != type_name) continue;
      const std::string type = ksvrsdk::PlainRRType(rrset.RRType);
      ListedObject o{{{"zone", zone}, {"name", ownerName(rrset.OwnerName, zone)}, {"type", type}},
                     fmt::format("{} {}", rrset.OwnerName, type)};
      if (!emit(o)) break;
    }
    return base::Ok();
  };
}

schema::ListFunc probes(const std::string& probe_type) {
  return [probe_type](const Value& config, const schema::Meta& meta,
                      const schema::ListEmit& emit) -> base::Status {
    auto listing = zoneRecordSets(config, meta);
    if (!listing.ok()) return listing.error();
    // Not tested again: zoneRecordSets has already returned an error if this meta gave no client.
    auto client = clientOf(meta);
    const std::string zone = zoneOf(config);
    for (const auto& rrset : listing->items) {
      // Other record types are skipped before the probe request, which keeps the number of
      // requests down to the "A" record sets.
      if (ksvrsdk::PlainRRType(rrset.RRType) != "A") continue;
      const std::string name = ownerName(rrset.OwnerName, zone);
      auto page = (*client)->Probes.Select({zone, "A", name}, "");
      if (!page.outcome.ok()) {
        // One failed probe listing ends the whole list with an error, even if earlier probes were
        // already emitted.
        return page.outcome.error().WithPrefix(
            fmt::format("listing the probes of {} failed: ", rrset.OwnerName));
      }
      for (const auto& probe : page.items) {
        if (probe.ProbeType != probe_type) continue;
        ListedObject o{{{"zone", zone}, {"name", name}, {"id", probe.ID}},
                       fmt::format("{} {} probe {}", rrset.OwnerName, probe_type, probe.ID)};
        // Returns rather than breaks, since a break would leave only the inner loop and go on
        // asking for the next owner's probes.
        if (!emit(o)) return base::Ok();
      }
    }
    return base::Ok();
  };
}

schema::SchemaMap zoneConfig() {
  return {{"zone",
           {.type = schema::ValueType::kString,
            .required = true,
            .description = "The zone to list, for example `example.com.`.",
            .validate = validateKeyPart()}}};
}

}  // namespace

std::map<std::string, schema::ListResourceDefinition> ListResources() {
  std::map<std::string, schema::ListResourceDefinition> lists;
  for (const char* type :
       {"kestovar_record", "kestovar_tcpool", "kestovar_rdpool", "kestovar_dirpool"}) {
    // The key and the name given to recordSets must be the text that kindOf returns, or the list
    // stays empty.
    lists[type] = {zoneConfig(), recordSets(type),
                   fmt::format("The {} record sets of a zone.", type)};
  }
  lists["kestovar_probe_ping"] = {zoneConfig(), probes("PING"), "The ping probes of a zone."};
  lists["kestovar_probe_http"] = {zoneConfig(), probes("HTTP"), "The HTTP probes of a zone."};
  return lists;
}

}  // namespace kestovar
