// The record sets of each zone as the service listed them, listed once per zone and process (in
// one flight that concurrent callers wait for) and kept for the process's plans: the zone's size
// for the zone guard and its live record sets for the checks across record sets.
#pragma once

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ksvrsdk/rrset.h"

namespace kestovar {

struct LiveRecordSet {
  std::string owner;                 // folded and fully qualified, without the trailing dot
  std::string rrtype;                // in upper case, without a numeric code
  std::vector<std::string> targets;  // of MX, SRV and NS records (TargetsOf)
};

struct LiveZone {
  std::string zone_key;  // folded, without the trailing dot
  std::vector<LiveRecordSet> record_sets;
  // Indexes into record_sets: by owner, and by each target.
  std::map<std::string, std::vector<size_t>> by_owner;
  std::map<std::string, std::vector<size_t>> by_target;

  // Adds a record set to the zone and its indexes.
  void Add(LiveRecordSet record_set);
};

// The listing of one zone's record sets (all pages).
using ZoneLister = std::function<ksvrsdk::Listing<ksvrsdk::RRSet>(const std::string& zone)>;

// Thread-safe.
class LiveZones {
 public:
  explicit LiveZones(ZoneLister lister) : lister_(std::move(lister)) {}

  // The zone as first listed in this process; nullptr when that listing failed (logged once).
  std::shared_ptr<const LiveZone> Of(const std::string& zone);

 private:
  using Flight = std::shared_future<std::shared_ptr<const LiveZone>>;

  std::shared_ptr<const LiveZone> list(const std::string& zone) const;

  ZoneLister lister_;
  std::mutex mutex_;
  std::map<std::string, Flight> zones_;  // by folded zone
};

}  // namespace kestovar
