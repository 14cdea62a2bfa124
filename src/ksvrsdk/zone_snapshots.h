// Record-set reads served from one listing of the whole zone: a plan of a large zone reads its
// record sets with a few listing pages instead of one request each. Only hits are served: a key
// the snapshot does not hold is asked of the service, so a record set is never reported gone
// without the service saying so. A change that this process makes in a zone ends the zone's
// snapshot for good, so that the read after a change always reaches the service. Thread-safe.
#pragma once

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ksvrsdk/rrset.h"

namespace ksvrsdk {

class ZoneSnapshots {
 public:
  // The record set of `key` from its zone's snapshot; the zone is listed (all pages, in one
  // flight that concurrent readers wait for) at its first read. none: ask the service (the key
  // is not in the snapshot, the zone was changed by this process, or its listing failed).
  std::optional<RRSet> Find(const RRSetsService& rrsets, const RRSetKey& key);
  // Every record set of `zone` from its snapshot, in listing order, listed as for Find. none:
  // list the zone at the service (it was changed by this process, or its listing failed).
  std::optional<std::vector<RRSet>> All(const RRSetsService& rrsets, const std::string& zone);
  // This process changes (or may have changed) a record set of `zone`.
  void Changed(const std::string& zone);

 private:
  struct Snapshot {
    std::vector<RRSet> in_order;                     // as the listing gave them
    std::unordered_map<std::string, size_t> by_key;  // "<type> <qualified owner name>"
  };
  struct ZoneState {
    std::shared_future<std::shared_ptr<const Snapshot>> listing;  // null snapshot: failed
    bool changed = false;
  };

  // The zone's snapshot, listed by the first reader; null: ask the service.
  std::shared_ptr<const Snapshot> snapshotOf(const RRSetsService& rrsets, const std::string& zone);
  bool changed(const std::string& qualified);
  static std::shared_ptr<const Snapshot> listZone(const RRSetsService& rrsets,
                                                  const std::string& zone,
                                                  const std::string& qualified);

  std::mutex mutex_;
  std::map<std::string, ZoneState> zones_;
};

}  // namespace ksvrsdk
