/*
 * A zone is listed by the first caller that asks for it, and the result is shared through a future
 * kept under the zone's folded name. The listing is turned into a LiveZone whose names and types
 * have the same form as planned ones, so the two compare as plain strings.
 */
#include "kestovar/checks/live_zones.h"

#include "base/log.h"
#include "kestovar/checks/planned_record_set.h"
#include "kestovar/records/dns_compare.h"

namespace kestovar {

void LiveZone::Add(LiveRecordSet record_set) {
  // Taken before the push, this is the position the record set is about to get; the indexes must
  // be filled before the move empties it.
  const size_t index = record_sets.size();
  by_owner[record_set.owner].push_back(index);
  for (const auto& target : record_set.targets) by_target[target].push_back(index);
  record_sets.push_back(std::move(record_set));
}

std::shared_ptr<const LiveZone> LiveZones::Of(const std::string& zone) {
  const std::string key = FoldName(zone);
  std::promise<std::shared_ptr<const LiveZone>> promise;
  Flight flight;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = zones_.find(key);
    if (found != zones_.end()) {
      flight = found->second;
    } else {
      zones_[key] = promise.get_future().share();
    }
  }
  // A valid flight belongs to an earlier caller. Otherwise this caller has stored the future and
  // lists outside the lock, so plans for other zones do not wait. A failed listing is kept as
  // nullptr and not retried.
  if (flight.valid()) return flight.get();
  auto listed = list(zone);
  promise.set_value(listed);
  return listed;
}

std::shared_ptr<const LiveZone> LiveZones::list(const std::string& zone) const {
  auto listing = lister_(zone);
  if (!listing.status.ok()) {
    base::Logf("[INFO] plan checks: listing zone {} failed: {}", zone,
               listing.status.error().message());
    return nullptr;
  }
  auto live = std::make_shared<LiveZone>();
  live->zone_key = FoldName(zone);
  for (const auto& rrset : listing.items) {
    const std::string rrtype = UpperASCII(ksvrsdk::PlainRRType(rrset.RRType));
    live->Add({AbsoluteOwner(rrset.OwnerName, zone), rrtype,
               TargetsOf(rrtype, rrset.RData.value_or(std::vector<std::string>{}), zone)});
  }
  return live;
}

}  // namespace kestovar
