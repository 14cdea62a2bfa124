// The guard against plans that delete or change much of a zone at once. The host plans each
// resource on its own, concurrently, so the guard counts across the plans of one process: per
// zone, the record sets planned to be deleted and those planned to be changed, each once however
// often it is planned. The plan that takes a zone past a limit fails, once per zone and limit;
// plans that follow it are counted and pass, since the run already fails.
//
// Counted: a destroy (`terraform destroy`, `plan -destroy`, a resource left out of the
// configuration) deletes its record set; a replacement that moves the record set to another key
// deletes the old one; an update or a replacement in place changes it; a record set that another
// plan of the process creates again is no longer deleted (but still changed). Creates count
// neither. Zones of at most kLargestUnguardedZone record sets are never stopped.
//
// The apply that follows a plan plans its updates and creates again (never its deletes) against
// the zone as it then stands: it counts no more than the plan did, so it passes where the plan
// did.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "schema/host/diagnostics.h"

namespace kestovar {

inline constexpr int64_t kDefaultMaxZoneDeletePercent = 30;
inline constexpr int64_t kDefaultMaxZoneChangePercent = 100;
// The largest zone that any plan may empty.
inline constexpr int64_t kLargestUnguardedZone = 10;

struct ZoneGuardSettings {
  // A limit of 100 (or more) turns its guard off.
  int64_t max_delete_percent = kDefaultMaxZoneDeletePercent;
  int64_t max_change_percent = kDefaultMaxZoneChangePercent;
  // The zones whose limits this run may pass: "all", or zones separated by commas, as the
  // environment variables KESTOVAR_ALLOW_ZONE_DELETES and KESTOVAR_ALLOW_ZONE_CHANGES write them.
  std::string allowed_deletes;
  std::string allowed_changes;
};

enum class ZoneEffect {
  kKeep,    // the record set exists after the plan (created, updated or left alone)
  kChange,  // the record set is updated or replaced in place
  kDelete,  // the record set is deleted
};

// One plan's effect on one record set.
struct ZoneChange {
  std::string zone_key;    // the zone folded, without the trailing dot
  std::string record_set;  // the record set's key, as DNS compares it
  ZoneEffect effect = ZoneEffect::kKeep;
};

// The number of record sets of a zone; none when it is not known (the guard then passes).
using ZoneSize = std::function<std::optional<int64_t>()>;

// Thread-safe.
class ZoneGuard {
 public:
  void Configure(ZoneGuardSettings settings);

  // Counts `change`; the error when it takes its zone past a limit. `size` is asked (outside the
  // guard's lock) only when the counts could pass a limit in a zone above kLargestUnguardedZone.
  std::optional<schema::Diagnostic> Plan(const ZoneChange& change, const ZoneSize& size);

 private:
  struct Counts {
    int64_t deletes = 0;  // deleted and not kept
    int64_t changes = 0;  // changed or deleted
  };
  // The sets and their counts, kept up to date as each plan is counted.
  struct ZoneCount {
    std::set<std::string> deleted;
    std::set<std::string> changed;
    std::set<std::string> kept;
    Counts counts;
    bool reported_deletes = false;
    bool reported_changes = false;

    void Keep(const std::string& record_set);
    void Change(const std::string& record_set);
    void Delete(const std::string& record_set);
  };

  // Whether `count` record sets could pass `max_percent` of any zone above the unguarded size.
  static bool couldPass(int64_t count, int64_t max_percent);
  // The error for the first plan past a limit, marking it reported.
  std::optional<schema::Diagnostic> check(const std::string& zone_key, int64_t size);

  std::mutex mutex_;
  ZoneGuardSettings settings_;
  std::map<std::string, ZoneCount> zones_;
};

}  // namespace kestovar
