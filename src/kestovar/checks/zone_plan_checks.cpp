/*
 * Runs the zone guard and the cross checks for each planned resource. Check derives the record set
 * before and after the plan, reports a vanished key as a deletion, and then passes on the record
 * set that remains. One LiveZones object, created on first use, serves both the zone sizes and the
 * live comparison.
 */
#include "kestovar/checks/zone_plan_checks.h"

#include <cstdlib>

#include "kestovar/checks/planned_record_set.h"
#include "kestovar/records/common.h"

namespace kestovar {

namespace {

std::string environmentText(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void add(schema::Diagnostics& out, std::optional<schema::Diagnostic> found) {
  if (found) out.push_back(std::move(*found));
}

}  // namespace

void ZonePlanChecks::Configure(const schema::ResourceData& provider) {
  guard_.Configure(
      {provider.GetInt("max_zone_delete_percent"), provider.GetInt("max_zone_change_percent"),
       environmentText(kAllowZoneDeletesVariable), environmentText(kAllowZoneChangesVariable)});
  live_checks_ = provider.GetBool("zone_snapshots");
}

schema::Diagnostics ZonePlanChecks::Check(const std::string& type_name, const schema::Value& prior,
                                          const schema::Value& planned, const schema::Value& config,
                                          const schema::Meta& meta) {
  schema::Diagnostics out;
  const auto before = PlannedRecordSetOf(type_name, prior);
  const auto after = PlannedRecordSetOf(type_name, planned);
  auto client = clientOf(meta);
  // Without a record set on either side, or without a usable client, nothing is counted or
  // checked.
  if ((!before && !after) || !client.ok()) return out;
  LiveZones& live = liveZones(**client);
  // The zone is listed only if the guard calls the returned function. That function holds its own
  // copy of the zone name.
  auto size_of = [&live](const std::string& zone) -> ZoneSize {
    return [&live, zone]() -> std::optional<int64_t> {
      auto listed = live.Of(zone);
      if (!listed) return std::nullopt;
      return static_cast<int64_t>(listed->record_sets.size());
    };
  };
  const bool same_key = before && after && before->SameKey(*after);
  // Covers both a destroy and a move to another key, where the old record set goes away.
  if (before && !same_key) {
    cross_.Delete(*before);
    add(out, guard_.Plan({before->zone_key, before->KeyText(), ZoneEffect::kDelete},
                         size_of(before->zone)));
  }
  if (!after) return out;
  // A create and an unchanged resource both only keep their record set.
  const ZoneEffect effect = same_key && planned != prior ? ZoneEffect::kChange : ZoneEffect::kKeep;
  add(out, guard_.Plan({after->zone_key, after->KeyText(), effect}, size_of(after->zone)));
  // This variable keeps the listing alive while the cross checks use the plain pointer, which is
  // null when no live comparison is wanted.
  const auto zone =
      live_checks_ && CrossChecks::NeedsLiveZone(*after) ? live.Of(after->zone) : nullptr;
  auto found = cross_.Plan(*after, config, prior.IsKnown(), zone.get());
  out.insert(out.end(), found.begin(), found.end());
  return out;
}

LiveZones& ZonePlanChecks::liveZones(const ksvrsdk::Client& client) {
  // Concurrent first calls create a single object. It refers to the client of that first call,
  // which must therefore outlive it.
  std::call_once(live_once_, [&] {
    live_ = std::make_unique<LiveZones>(
        [&client](const std::string& zone) { return client.RRSets.SelectZoneForRead(zone); });
  });
  return *live_;
}

}  // namespace kestovar
