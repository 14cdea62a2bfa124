// Record-set reads served from listings of their zone, where a listing costs fewer requests than
// the reads it serves. The first read of a zone fetches the zone's first page; the keys it holds
// are served from it. The rest of the zone is listed (in one flight that concurrent readers wait
// for) once the reads asked for the zone, served or in flight, outnumber the pages still to
// fetch (kConcurrentPages of them at a time); until then a read goes to the service by key. A
// zone of more than kMaxListedRecordSets record sets is never listed whole.
//
// Only hits are served: a key the listing does not hold is asked of the service, so a record set
// is never reported gone without the service saying so. A listing that fails (after the page
// walk's retries) or stops short is not taken: its zone is then read key by key. A key that this
// process changes is read from the service from then on, so that the read after a change always
// reaches it; the whole zone (All) too once any key of it changed.
//
// Before a change, Survey tells what the key holds from the same listings, absence included,
// when the zone is small against the changes under way: the rest of the zone is listed once the
// surveys in flight at once, or those of the zone so far, outnumber the pages still to fetch, so
// that one listing costs no more round trips than the changes waiting for it, nor more requests
// than the surveys sent by key before it. Thread-safe.
#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ksvrsdk/rrset.h"

namespace ksvrsdk {

// The largest zone (its first page's totalCount) that is listed whole: the memory of a listing
// grows with its zone, a read by key does not.
inline constexpr int64_t kMaxListedRecordSets = 50000;
// The pages of one listing asked for at once, each on a connection of its own.
inline constexpr size_t kConcurrentPages = 4;

class ZoneSnapshots {
 public:
  // The record set of `key` from a listing of its zone (see above). none: ask the service (the
  // key is not in the listing, the zone is not listed whole, was changed by this process, or its
  // listing failed).
  std::optional<RRSet> Find(const RRSetsService& rrsets, const RRSetKey& key);
  // Every record set of `zone`, in listing order, from the zone's listing (made now when it does
  // not exist yet, kept only up to kMaxListedRecordSets). none: list the zone at the service (it
  // was changed by this process, or its listing failed).
  std::optional<std::vector<RRSet>> All(const RRSetsService& rrsets, const std::string& zone);
  // What `key` holds before this process changes it, from a listing of its zone (see above):
  // the record set, or none when the zone has no such record set. none (outer): ask the service.
  std::optional<std::optional<RRSet>> Survey(const RRSetsService& rrsets, const RRSetKey& key);
  // This process changes (or may have changed) the record set of `key`.
  void Changed(const RRSetKey& key);

 private:
  struct Snapshot {
    std::vector<RRSet> in_order;                     // as the listing gave them
    std::unordered_map<std::string, size_t> by_key;  // "<type> <qualified owner name>"

    explicit Snapshot(std::vector<RRSet> items, const std::string& qualified_zone);
    const RRSet* Find(const std::string& entry) const;
  };
  // The zone's first page, as fetched and indexed, and what listing the rest would cost.
  struct FirstPage {
    Page<RRSet> page;
    Snapshot snapshot;
    bool whole_zone = false;  // the page holds every record set of the zone
    bool listable = false;    // the rest can be listed: the page advances, the zone is not too big
    int64_t pages_left = 0;   // the pages after it, at its size
  };
  template <class T>
  using Flight = std::shared_future<std::shared_ptr<const T>>;  // null: failed
  struct ZoneState {
    Flight<FirstPage> first;
    Flight<Snapshot> whole;
    int64_t reads = 0;              // Find calls for the zone, served or in flight
    int64_t surveys = 0;            // Survey calls for the zone in flight
    int64_t surveyed = 0;           // Survey calls for the zone so far
    std::set<std::string> changed;  // entries of the keys this process changed
    bool changed_all = false;       // a change without an owner name: every key
  };
  // Whether the zone's listing pays for itself for the caller, from the zone's counts.
  using Pays = bool (*)(const ZoneState& state, const FirstPage& first);

  // The zone's first page, fetched by the first caller; null: ask the service. `read` counts
  // the call as a read of the zone.
  std::shared_ptr<const FirstPage> firstPageOf(const RRSetsService& rrsets, const std::string& zone,
                                               bool read);
  // The zone's whole listing, made by the first caller for whom it `pays`; null: ask the
  // service.
  std::shared_ptr<const Snapshot> wholeZoneOf(const RRSetsService& rrsets, const std::string& zone,
                                              const FirstPage& first, Pays pays);
  // Whether `entry` of `zone` was changed by this process.
  bool changedKey(const std::string& qualified, const std::string& entry);
  // The result of a flight, or null when the zone was changed meanwhile.
  template <class T>
  std::shared_ptr<const T> landed(const Flight<T>& flight, const std::string& qualified);

  static std::shared_ptr<const FirstPage> fetchFirstPage(const RRSetsService& rrsets,
                                                         const std::string& zone,
                                                         const std::string& qualified);
  static std::map<int64_t, Page<RRSet>> fetchPages(const RRSetsService& rrsets,
                                                   const std::string& zone, const FirstPage& first);
  static std::shared_ptr<const Snapshot> listWhole(const RRSetsService& rrsets,
                                                   const std::string& zone,
                                                   const std::string& qualified,
                                                   const FirstPage& first);

  std::mutex mutex_;
  std::map<std::string, ZoneState> zones_;
};

}  // namespace ksvrsdk
