#include "ksvrsdk/zone_snapshots.h"

#include <fmt/format.h>

#include "base/dns_name.h"
#include "base/log.h"

namespace ksvrsdk {
namespace {

std::string qualifiedZone(const std::string& zone) {
  if (!zone.empty() && zone.back() == '.') return zone;
  return zone + ".";
}

std::string entryKey(const std::string& type, const std::string& owner_name) {
  return type + " " + owner_name;
}

}  // namespace

// All record sets of `zone`, or null when a page fails. A failed page is not asked for again:
// the reads then go to the service one by one, with the retries of their own listings.
std::shared_ptr<const ZoneSnapshots::Snapshot> ZoneSnapshots::listZone(
    const RRSetsService& rrsets, const std::string& zone, const std::string& qualified) {
  auto snapshot = std::make_shared<Snapshot>();
  const RRSetKey whole{zone, "", ""};
  for (int64_t offset = 0;;) {
    Page<RRSet> page = rrsets.SelectWithOffset(whole, offset);
    if (!page.outcome.ok()) {
      base::Logf("[DEBUG] zone {}: listing failed, record sets are read one by one: {}", qualified,
                 page.outcome.error().message());
      return nullptr;
    }
    for (RRSet& rrset : page.items) {
      const std::string name = base::QualifiedOwner(rrset.OwnerName, qualified);
      snapshot->by_key.emplace(entryKey(rrset.RRType, name), snapshot->in_order.size());
      snapshot->in_order.push_back(std::move(rrset));
    }
    int64_t next = 0;
    if (page.info.ReturnedCount <= 0 ||
        __builtin_add_overflow(page.info.Offset, page.info.ReturnedCount, &next) ||
        next <= offset || next >= page.info.TotalCount) {
      break;
    }
    offset = next;
  }
  base::Logf("[DEBUG] zone {}: {} record sets listed for reading", qualified,
             snapshot->in_order.size());
  return snapshot;
}

std::shared_ptr<const ZoneSnapshots::Snapshot> ZoneSnapshots::snapshotOf(
    const RRSetsService& rrsets, const std::string& zone) {
  const std::string qualified = qualifiedZone(zone);
  std::shared_future<std::shared_ptr<const Snapshot>> listing;
  std::optional<std::promise<std::shared_ptr<const Snapshot>>> mine;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ZoneState& state = zones_[qualified];
    if (state.changed) return nullptr;
    if (!state.listing.valid()) {
      mine.emplace();
      state.listing = mine->get_future().share();
    }
    listing = state.listing;
  }
  if (mine) {
    mine->set_value(listZone(rrsets, zone, qualified));
  }
  std::shared_ptr<const Snapshot> snapshot = listing.get();
  // A change made while the listing was under way may not be in it.
  return snapshot && !changed(qualified) ? snapshot : nullptr;
}

bool ZoneSnapshots::changed(const std::string& qualified) {
  std::lock_guard<std::mutex> lock(mutex_);
  return zones_[qualified].changed;
}

std::optional<RRSet> ZoneSnapshots::Find(const RRSetsService& rrsets, const RRSetKey& key) {
  const std::shared_ptr<const Snapshot> snapshot = snapshotOf(rrsets, key.Zone);
  // A key without an owner name asks for every name of its type: never one record set.
  if (!snapshot || key.Name.empty()) return std::nullopt;
  const auto it =
      snapshot->by_key.find(entryKey(key.Type, base::QualifiedOwner(key.Name, key.Zone)));
  if (it == snapshot->by_key.end()) return std::nullopt;
  return snapshot->in_order[it->second];
}

std::optional<std::vector<RRSet>> ZoneSnapshots::All(const RRSetsService& rrsets,
                                                     const std::string& zone) {
  const std::shared_ptr<const Snapshot> snapshot = snapshotOf(rrsets, zone);
  if (!snapshot) return std::nullopt;
  return snapshot->in_order;
}

void ZoneSnapshots::Changed(const std::string& zone) {
  std::lock_guard<std::mutex> lock(mutex_);
  ZoneState& state = zones_[qualifiedZone(zone)];
  state.changed = true;
  state.listing = {};
}

}  // namespace ksvrsdk
