/*
 * Lists the record sets of a zone, settles the type of each, and fetches probes, notifications and
 * events for pools. Requests run one after another, and the first failure discards what was read;
 * only a "not found" answer to an item listing counts as empty.
 */
#include "kestovar/export/zone_reader.h"

#include <fmt/format.h>

#include "kestovar/records/common.h"
#include "ksvrsdk/request_error.h"

namespace kestovar::exporter {

namespace {

bool isPoolType(const std::string& type) {
  return type == "kestovar_tcpool" || type == "kestovar_rdpool" || type == "kestovar_dirpool";
}

// A listing that failed, except the "not found" answer of a collection that is empty.
base::Status itemsStatus(const base::Status& status, std::string_view what,
                         const ksvrsdk::RRSetKey& key) {
  if (status.ok() || ksvrsdk::IsNotFound(status.error())) return base::Ok();
  return status.error().WithPrefix(fmt::format("reading the {} of {}: ", what, key.URI()));
}

base::Status readItems(const ksvrsdk::Client& client, ZoneRecordSet& set, const std::string& zone) {
  // Built from the record type as ReadZone has already cleaned it, so this must run after that
  // step.
  const ksvrsdk::RRSetKey key{zone, set.rrset.RRType, set.rrset.OwnerName};
  if (set.rrset.RRType == "A") {
    auto probes = client.Probes.Select(key, "");
    if (auto st = itemsStatus(probes.outcome.status, "probes", key); !st.ok()) return st;
    set.items.probes = std::move(probes.items);
  }
  auto notifications = client.Notifications.Select(key, "");
  if (auto st = itemsStatus(notifications.status, "notifications", key); !st.ok()) return st;
  set.items.notifications = std::move(notifications.items);
  auto events = client.Events.Select(key, "");
  if (auto st = itemsStatus(events.status, "events", key); !st.ok()) return st;
  set.items.events = std::move(events.items);
  return base::Ok();
}

}  // namespace

base::Result<ZoneContents> ReadZone(const ksvrsdk::Client& client, const std::string& zone) {
  ZoneContents out{.zone = zone, .record_sets = {}};
  auto listing = client.RRSets.Select(ksvrsdk::RRSetKey{zone, "", ""});
  // Here "not found" stays an error, unlike in itemsStatus: it concerns the zone, not an empty
  // collection.
  if (!listing.status.ok()) {
    return listing.status.error().WithPrefix(fmt::format("listing zone {}: ", zone));
  }
  out.record_sets.reserve(listing.items.size());
  for (auto& rrset : listing.items) {
    // Must come before resourceTypeOf and readItems: with "A (1)" left in place, the comparison
    // with "A" would fail and the probes would be skipped.
    rrset.RRType = ksvrsdk::PlainRRType(rrset.RRType);
    // The record set is moved out of the listing, so later steps must use set.rrset, not rrset.
    ZoneRecordSet set{.rrset = std::move(rrset), .resource_type = "", .items = {}};
    set.resource_type = resourceTypeOf(set.rrset);
    if (isPoolType(set.resource_type)) {
      if (auto st = readItems(client, set, zone); !st.ok()) return st.error();
    }
    out.record_sets.push_back(std::move(set));
  }
  return out;
}

}  // namespace kestovar::exporter
