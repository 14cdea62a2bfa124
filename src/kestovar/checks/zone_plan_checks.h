// The provider's plan check (schema::PlanCheckFunc) over the record-set resources: the zone guard
// (zone_guard.h) and the checks across record sets (cross_checks.h), over all plans of the
// process, with each zone listed at most once (live_zones.h).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "kestovar/checks/cross_checks.h"
#include "kestovar/checks/live_zones.h"
#include "kestovar/checks/zone_guard.h"
#include "schema/framework/resource.h"
#include "schema/framework/resource_data.h"
#include "schema/host/diagnostics.h"
#include "schema/host/value.h"

namespace kestovar {

// The variables that let one run pass a zone's limits: "all", or zones separated by commas.
inline constexpr const char* kAllowZoneDeletesVariable = "KESTOVAR_ALLOW_ZONE_DELETES";
inline constexpr const char* kAllowZoneChangesVariable = "KESTOVAR_ALLOW_ZONE_CHANGES";

// Thread-safe.
class ZonePlanChecks {
 public:
  // Takes the guard's limits from the resolved provider block (max_zone_delete_percent,
  // max_zone_change_percent), the runs it lets pass from the environment, and whether live
  // zones are checked: with zone_snapshots only, since otherwise reads never list zones; the
  // guard lists a zone only when its counts could pass a limit.
  void Configure(const schema::ResourceData& provider);

  // The check of one plan: `prior` null for a create, `planned` and `config` null for a destroy.
  schema::Diagnostics Check(const std::string& type_name, const schema::Value& prior,
                            const schema::Value& planned, const schema::Value& config,
                            const schema::Meta& meta);

 private:
  LiveZones& liveZones(const ksvrsdk::Client& client);

  ZoneGuard guard_;
  CrossChecks cross_;
  std::once_flag live_once_;
  std::unique_ptr<LiveZones> live_;  // over the one client of the process
  std::atomic<bool> live_checks_ = true;
};

}  // namespace kestovar
