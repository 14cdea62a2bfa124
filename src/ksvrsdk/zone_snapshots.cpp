#include "ksvrsdk/zone_snapshots.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/dns_name.h"
#include "base/log.h"
#include "ksvrsdk/request_error.h"

namespace ksvrsdk {
namespace {

std::string qualifiedZone(const std::string& zone) {
  if (!zone.empty() && zone.back() == '.') return zone;
  return zone + ".";
}

std::string entryKey(std::string_view type, const std::string& owner_name) {
  return PlainRRType(type) + " " + owner_name;
}

// The pages after a first page ending at `end`, at the first page's size.
int64_t pagesAfter(const ResultInfo& info, int64_t end) {
  const int64_t left = info.TotalCount - end;
  return left / info.ReturnedCount + (left % info.ReturnedCount != 0 ? 1 : 0);
}

}  // namespace

ZoneSnapshots::Snapshot::Snapshot(std::vector<RRSet> items, const std::string& qualified_zone)
    : in_order(std::move(items)) {
  by_key.reserve(in_order.size());
  for (size_t i = 0; i < in_order.size(); ++i) {
    const RRSet& rrset = in_order[i];
    by_key.emplace(entryKey(rrset.RRType, base::QualifiedOwner(rrset.OwnerName, qualified_zone)),
                   i);
  }
}

const RRSet* ZoneSnapshots::Snapshot::Find(const std::string& entry) const {
  const auto it = by_key.find(entry);
  return it == by_key.end() ? nullptr : &in_order[it->second];
}

// A failed first page is not asked for again: the reads then go to the service one by one, with
// the retries of their own listings.
std::shared_ptr<const ZoneSnapshots::FirstPage> ZoneSnapshots::fetchFirstPage(
    const RRSetsService& rrsets, const std::string& zone, const std::string& qualified) {
  Page<RRSet> page = rrsets.SelectWithOffset(RRSetKey{zone, "", ""}, 0);
  // The service answers the listing of a zone without record sets with "not found".
  if (!page.outcome.ok() && IsNotFound(page.outcome.error())) {
    base::Logf("[DEBUG] zone {}: no record sets", qualified);
    auto empty = std::make_shared<FirstPage>(FirstPage{Page<RRSet>{}, Snapshot({}, qualified)});
    empty->whole_zone = true;
    return empty;
  }
  if (!page.outcome.ok()) {
    base::Logf("[DEBUG] zone {}: first page failed, record sets are read one by one: {}", qualified,
               page.outcome.error().message());
    return nullptr;
  }
  const ResultInfo info = page.info;
  Snapshot snapshot(page.items, qualified);
  auto first = std::make_shared<FirstPage>(FirstPage{std::move(page), std::move(snapshot)});
  int64_t end = 0;
  if (__builtin_add_overflow(info.Offset, info.ReturnedCount, &end)) return first;
  first->whole_zone = end >= info.TotalCount;
  first->listable = !first->whole_zone && info.ReturnedCount > 0 && end > 0 &&
                    info.TotalCount <= kMaxListedRecordSets;
  if (first->listable) first->pages_left = pagesAfter(info, end);
  base::Logf("[DEBUG] zone {}: first page of {} record sets of {}", qualified, info.ReturnedCount,
             info.TotalCount);
  return first;
}

// The first page and the pages after it at its size, those fetched kConcurrentPages at a time,
// by offset: the callers waiting for the listing wait one round trip per kConcurrentPages pages
// instead of one per page.
std::map<int64_t, Page<RRSet>> ZoneSnapshots::fetchPages(const RRSetsService& rrsets,
                                                         const std::string& zone,
                                                         const FirstPage& first) {
  const ResultInfo& info = first.page.info;
  const int64_t size = info.ReturnedCount;
  const int64_t start = info.Offset + size;
  std::vector<Page<RRSet>> pages(static_cast<size_t>(std::max<int64_t>(first.pages_left, 0)));
  std::atomic<size_t> next{0};
  auto fetch = [&] {
    for (size_t i = next++; i < pages.size(); i = next++) {
      pages[i] =
          rrsets.SelectWithOffset(RRSetKey{zone, "", ""}, start + static_cast<int64_t>(i) * size);
    }
  };
  std::vector<std::thread> helpers;
  const size_t wanted = std::min(pages.size(), kConcurrentPages);
  try {
    while (helpers.size() + 1 < wanted) helpers.emplace_back(fetch);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the ones started and this one fetch every page.
  }
  fetch();
  for (auto& helper : helpers) helper.join();
  std::map<int64_t, Page<RRSet>> by_offset{{0, first.page}};
  for (size_t i = 0; i < pages.size(); ++i) {
    by_offset.emplace(start + static_cast<int64_t>(i) * size, std::move(pages[i]));
  }
  return by_offset;
}

// A listing that fails or stops short is not taken as the whole zone.
std::shared_ptr<const ZoneSnapshots::Snapshot> ZoneSnapshots::listWhole(
    const RRSetsService& rrsets, const std::string& zone, const std::string& qualified,
    const FirstPage& first) {
  // The walk takes the pages fetched at once where they lie, so that a failed page is asked
  // for again, and one that does not advance ends it, as in a walk page by page.
  Listing<RRSet> listing =
      rrsets.SelectWithPages(RRSetKey{zone, "", ""}, fetchPages(rrsets, zone, first));
  if (!listing.status.ok()) {
    base::Logf("[DEBUG] zone {}: listing failed, record sets are read one by one: {}", qualified,
               listing.status.error().message());
    return nullptr;
  }
  base::Logf("[DEBUG] zone {}: {} record sets listed for reading", qualified, listing.items.size());
  return std::make_shared<const Snapshot>(std::move(listing.items), qualified);
}

template <class T>
std::shared_ptr<const T> ZoneSnapshots::landed(const Flight<T>& flight,
                                               const std::string& qualified) {
  std::shared_ptr<const T> result = flight.get();
  // A change made while the listing was under way may not be in it; changed keys are checked by
  // the callers.
  std::lock_guard<std::mutex> lock(mutex_);
  return result && !zones_[qualified].changed_all ? result : nullptr;
}

std::shared_ptr<const ZoneSnapshots::FirstPage> ZoneSnapshots::firstPageOf(
    const RRSetsService& rrsets, const std::string& zone, bool read) {
  const std::string qualified = qualifiedZone(zone);
  Flight<FirstPage> flight;
  std::optional<std::promise<std::shared_ptr<const FirstPage>>> mine;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ZoneState& state = zones_[qualified];
    if (state.changed_all) return nullptr;
    if (read) ++state.reads;
    if (!state.first.valid()) {
      mine.emplace();
      state.first = mine->get_future().share();
    }
    flight = state.first;
  }
  if (mine) mine->set_value(fetchFirstPage(rrsets, zone, qualified));
  return landed(flight, qualified);
}

std::shared_ptr<const ZoneSnapshots::Snapshot> ZoneSnapshots::wholeZoneOf(
    const RRSetsService& rrsets, const std::string& zone, const FirstPage& first, Pays pays) {
  const std::string qualified = qualifiedZone(zone);
  Flight<Snapshot> flight;
  std::optional<std::promise<std::shared_ptr<const Snapshot>>> mine;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ZoneState& state = zones_[qualified];
    if (state.changed_all) return nullptr;
    if (!state.whole.valid()) {
      if (!first.listable || !pays(state, first)) return nullptr;
      mine.emplace();
      state.whole = mine->get_future().share();
    }
    flight = state.whole;
  }
  if (mine) mine->set_value(listWhole(rrsets, zone, qualified, first));
  return landed(flight, qualified);
}

bool ZoneSnapshots::changedKey(const std::string& qualified, const std::string& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  const ZoneState& state = zones_[qualified];
  return state.changed_all || state.changed.count(entry) > 0;
}

std::optional<RRSet> ZoneSnapshots::Find(const RRSetsService& rrsets, const RRSetKey& key) {
  // A key without an owner name asks for every name of its type: never one record set.
  if (key.Name.empty()) return std::nullopt;
  const std::string qualified = qualifiedZone(key.Zone);
  const std::string entry = entryKey(key.Type, base::QualifiedOwner(key.Name, key.Zone));
  if (changedKey(qualified, entry)) return std::nullopt;
  const std::shared_ptr<const FirstPage> first = firstPageOf(rrsets, key.Zone, true);
  if (!first) return std::nullopt;
  const RRSet* hit = first->snapshot.Find(entry);
  std::shared_ptr<const Snapshot> whole;
  if (hit == nullptr && !first->whole_zone) {
    // Listing the rest pays for itself once it costs fewer requests than the reads so far.
    whole = wholeZoneOf(rrsets, key.Zone, *first, [](const ZoneState& state, const FirstPage& f) {
      return state.reads > f.pages_left;
    });
    if (whole) hit = whole->Find(entry);
  }
  if (hit == nullptr || changedKey(qualified, entry)) return std::nullopt;
  return *hit;
}

std::optional<std::optional<RRSet>> ZoneSnapshots::Survey(const RRSetsService& rrsets,
                                                          const RRSetKey& key) {
  if (key.Name.empty()) return std::nullopt;
  const std::string qualified = qualifiedZone(key.Zone);
  const std::string entry = entryKey(key.Type, base::QualifiedOwner(key.Name, key.Zone));
  if (changedKey(qualified, entry)) return std::nullopt;
  struct InFlight {
    ZoneSnapshots& owner;
    const std::string& qualified;
    InFlight(ZoneSnapshots& o, const std::string& q) : owner(o), qualified(q) {
      std::lock_guard<std::mutex> lock(owner.mutex_);
      ZoneState& state = owner.zones_[qualified];
      ++state.surveys;
      ++state.surveyed;
    }
    ~InFlight() {
      std::lock_guard<std::mutex> lock(owner.mutex_);
      --owner.zones_[qualified].surveys;
    }
  } in_flight(*this, qualified);
  const std::shared_ptr<const FirstPage> first = firstPageOf(rrsets, key.Zone, false);
  if (!first) return std::nullopt;
  const RRSet* hit = first->snapshot.Find(entry);
  std::shared_ptr<const Snapshot> whole;
  if (hit == nullptr && !first->whole_zone) {
    whole = wholeZoneOf(rrsets, key.Zone, *first, [](const ZoneState& state, const FirstPage& f) {
      return state.surveys > f.pages_left || state.surveyed > f.pages_left;
    });
    if (!whole) return std::nullopt;
    hit = whole->Find(entry);
  }
  if (changedKey(qualified, entry)) return std::nullopt;
  if (hit == nullptr) return std::optional<RRSet>();
  return std::optional<RRSet>(*hit);
}

std::optional<std::vector<RRSet>> ZoneSnapshots::All(const RRSetsService& rrsets,
                                                     const std::string& zone) {
  const std::string qualified = qualifiedZone(zone);
  auto untouched = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    const ZoneState& state = zones_[qualified];
    return !state.changed_all && state.changed.empty();
  };
  if (!untouched()) return std::nullopt;
  const std::shared_ptr<const FirstPage> first = firstPageOf(rrsets, zone, false);
  if (!first || !untouched()) return std::nullopt;
  if (first->whole_zone) return first->snapshot.in_order;
  if (first->listable) {
    const std::shared_ptr<const Snapshot> whole =
        wholeZoneOf(rrsets, zone, *first, [](const ZoneState&, const FirstPage&) { return true; });
    if (!untouched()) return std::nullopt;
    if (!whole) return std::nullopt;
    return whole->in_order;
  }
  // Not kept (too big, or a first page that does not advance): listed for this caller alone.
  Listing<RRSet> listing = rrsets.SelectWithPages(RRSetKey{zone, "", ""}, {{0, first->page}});
  if (!listing.status.ok()) return std::nullopt;
  return std::move(listing.items);
}

void ZoneSnapshots::Changed(const RRSetKey& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  ZoneState& state = zones_[qualifiedZone(key.Zone)];
  if (key.Name.empty()) {
    state.changed_all = true;
    state.first = {};
    state.whole = {};
    return;
  }
  state.changed.insert(entryKey(key.Type, base::QualifiedOwner(key.Name, key.Zone)));
}

}  // namespace ksvrsdk
