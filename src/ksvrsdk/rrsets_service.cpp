/*
 * Reads and changes rrsets through the client, with optional zone snapshots in front of some
 * reads. Select walks the pages that SelectWithOffset fetches. Once EnableZoneSnapshots has set
 * snapshots_, the ForRead methods and SurveyBeforeChange ask the snapshots first and fall back to
 * Select when these give no answer. Create, Update and Delete check the key, tell the snapshots,
 * then send the request, in that order.
 */
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/page_walk.h"
#include "ksvrsdk/rrset.h"
#include "ksvrsdk/zone_snapshots.h"

namespace ksvrsdk {
namespace {

// A key that would address another path is refused before any request.
std::optional<Outcome> refused(const RRSetKey& key) {
  auto valid = key.Validate();
  if (valid.ok()) return std::nullopt;
  return Outcome{nullptr, valid.error()};
}

}  // namespace

Page<RRSet> RRSetsService::SelectWithOffset(const RRSetKey& key, int64_t offset) const {
  return FetchPage(client_, key.Validate(), key.QueryURI(offset), "rrsets", &RRSetListDTO::Rrsets);
}

Listing<RRSet> RRSetsService::Select(const RRSetKey& key) const {
  return WalkPages<RRSet>(
      client_, [&](int64_t offset) { return SelectWithOffset(key, offset); }, "");
}

Listing<RRSet> RRSetsService::SelectWithPages(const RRSetKey& key,
                                              std::map<int64_t, Page<RRSet>> fetched) const {
  return WalkPages<RRSet>(
      client_,
      [&](int64_t offset) {
        const auto given = fetched.find(offset);
        if (given == fetched.end()) return SelectWithOffset(key, offset);
        // A given page is handed out once and then erased, so asking for the same offset again
        // fetches it from the service.
        Page<RRSet> page = std::move(given->second);
        fetched.erase(given);
        return page;
      },
      "");
}

Listing<RRSet> RRSetsService::SelectForRead(const RRSetKey& key) const {
  // An invalid key skips the snapshots and gets its error by way of Select.
  if (snapshots_ && key.Validate().ok()) {
    if (auto found = snapshots_->Find(*this, key))
      return Listing<RRSet>{{std::move(*found)}, {}, {}};
  }
  return Select(key);
}

Listing<RRSet> RRSetsService::SelectZoneForRead(const std::string& zone) const {
  if (snapshots_) {
    if (auto all = snapshots_->All(*this, zone)) return Listing<RRSet>{std::move(*all), {}, {}};
  }
  return Select(RRSetKey{zone, "", ""});
}

// An empty optional means that there is no such rrset; an error means that this could not be found
// out, and must not be taken for absence.
base::Result<std::optional<RRSet>> RRSetsService::SurveyBeforeChange(const RRSetKey& key) const {
  if (snapshots_ && key.Validate().ok()) {
    if (auto surveyed = snapshots_->Survey(*this, key)) return std::move(*surveyed);
  }
  Listing<RRSet> listing = Select(key);
  if (!listing.status.ok()) {
    if (IsNotFound(listing.status.error())) return std::optional<RRSet>();
    return listing.status.error();
  }
  if (listing.items.empty()) return std::optional<RRSet>();
  return std::optional<RRSet>(std::move(listing.items.front()));
}

void RRSetsService::EnableZoneSnapshots() { snapshots_ = std::make_shared<ZoneSnapshots>(); }

Outcome RRSetsService::Create(const RRSetKey& key, const RRSet& rrset) const {
  if (auto error = refused(key)) return *error;
  // Told before the request goes out, so the snapshots hear of the change even if the call then
  // fails; a refused key never reaches them.
  if (snapshots_) snapshots_->Changed(key);
  return client_.Post(key.URI(), rrset.ToJSON(), ResultTarget::Checked());
}

Outcome RRSetsService::Update(const RRSetKey& key, const RRSet& rrset) const {
  if (auto error = refused(key)) return *error;
  if (snapshots_) snapshots_->Changed(key);
  return client_.Put(key.URI(), rrset.ToJSON(), ResultTarget::Checked());
}

Outcome RRSetsService::Delete(const RRSetKey& key) const {
  if (auto error = refused(key)) return *error;
  if (snapshots_) snapshots_->Changed(key);
  return client_.Delete(key.URI(), {});
}

}  // namespace ksvrsdk
