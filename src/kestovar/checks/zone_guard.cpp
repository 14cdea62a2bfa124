/*
 * Counts deletions and changes of record sets per zone and returns an error when a plan takes a
 * zone past a percentage limit. Plan first records the effect under the lock and asks for the
 * zone's size only if the counts could matter; check then compares the counts with the real size.
 * The sets in ZoneCount make the counts independent of the order in which concurrent plans arrive.
 */
#include "kestovar/checks/zone_guard.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kestovar/records/dns_compare.h"

namespace kestovar {

namespace {

// One limit: its setting, the variables that set it and acknowledge passing it, and its verb
// ("delete": "deletes").
struct GuardLimit {
  const char* setting;
  const char* setting_variable;
  const char* allow_variable;
  const char* verb;
};

constexpr GuardLimit kDeleteLimit = {"max_zone_delete_percent", "KESTOVAR_MAX_ZONE_DELETE_PERCENT",
                                     "KESTOVAR_ALLOW_ZONE_DELETES", "delete"};
constexpr GuardLimit kChangeLimit = {"max_zone_change_percent", "KESTOVAR_MAX_ZONE_CHANGE_PERCENT",
                                     "KESTOVAR_ALLOW_ZONE_CHANGES", "change"};

constexpr int64_t kGuardOff = 100;

// The limit itself is still allowed, and multiplying instead of dividing avoids rounding. In a
// zone of 40 record sets with a limit of 30, 12 deletions give 1200 against 1200 and pass the
// check, while 13 give 1300 and exceed it.
bool passesLimit(int64_t count, int64_t size, int64_t max_percent) {
  return max_percent < kGuardOff && count * 100 > max_percent * size;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// Whether `allowed` ("all", or zones separated by commas) names the zone.
bool allows(std::string_view allowed, const std::string& zone_key) {
  while (!allowed.empty()) {
    const size_t comma = std::min(allowed.find(','), allowed.size());
    const std::string part = trimmed(allowed.substr(0, comma));
    // The empty test keeps stray commas, as in a trailing one, from being compared with a zone.
    if (UpperASCII(part) == "ALL" || (!part.empty() && FoldName(part) == zone_key)) return true;
    // The last part has no comma after it, so the step is capped at what is left; removing more
    // than the view holds is undefined.
    allowed.remove_prefix(std::min(comma + 1, allowed.size()));
  }
  return false;
}

// A share in percent with at most one decimal: "40", "33.3".
std::string percentOf(int64_t count, int64_t size) {
  // Rounds in tenths of a percent: 1 of 3 gives 333.3, then 333, then 33.3. The size is above
  // kLargestUnguardedZone whenever an error is built, so it is never zero.
  const double percent = std::round(static_cast<double>(count) * 1000.0 / size) / 10.0;
  return fmt::format("{:g}", percent);
}

schema::Diagnostic limitError(const GuardLimit& limit, const std::string& zone_key, int64_t count,
                              int64_t size, int64_t max_percent) {
  const std::string zone = zone_key + ".";
  return schema::ErrorDiagnostic(
      fmt::format("This plan {}s {} of the {} record sets of zone {} ({}%)", limit.verb, count,
                  size, zone, percentOf(count, size)),
      fmt::format("{} allows a plan to {} up to {}% of the record sets of a zone of more than {} "
                  "record sets; this plan {}s at least {} of them ({}%), and the plans of more "
                  "resources may follow. If that is meant, raise {} in the provider block (or "
                  "{}), or acknowledge this run with {}={} (or {}=all).",
                  limit.setting, limit.verb, max_percent, kLargestUnguardedZone, limit.verb, count,
                  percentOf(count, size), limit.setting, limit.setting_variable,
                  limit.allow_variable, zone, limit.allow_variable));
}

}  // namespace

void ZoneGuard::Configure(ZoneGuardSettings settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_ = std::move(settings);
}

std::optional<schema::Diagnostic> ZoneGuard::Plan(const ZoneChange& change, const ZoneSize& size) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ZoneCount& zone = zones_[change.zone_key];
    switch (change.effect) {
      case ZoneEffect::kKeep:
        zone.Keep(change.record_set);
        return std::nullopt;
      case ZoneEffect::kChange:
        // A changed record set still exists afterwards, so it also cancels a deletion of the same
        // key by another plan.
        zone.Keep(change.record_set);
        zone.Change(change.record_set);
        break;
      case ZoneEffect::kDelete:
        zone.Delete(change.record_set);
        break;
    }
    // Most small plans stop here without the cost of finding the size. With a limit of 30, three
    // deletions cannot exceed it even in a zone of 11 record sets (300 against 330), but four can.
    if (!couldPass(zone.counts.deletes, settings_.max_delete_percent) &&
        !couldPass(zone.counts.changes, settings_.max_change_percent)) {
      return std::nullopt;
    }
  }
  // Asked without the lock, so a slow answer does not hold up other plans. They may raise the
  // counts meanwhile, which is why check reads them again.
  const std::optional<int64_t> zone_size = size();
  if (!zone_size || *zone_size <= kLargestUnguardedZone) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  return check(change.zone_key, *zone_size);
}

void ZoneGuard::ZoneCount::Keep(const std::string& record_set) {
  // The insertion test makes repeated keeps count once, so the number of deletions cannot be
  // lowered twice for one record set.
  if (kept.insert(record_set).second && deleted.contains(record_set)) --counts.deletes;
}

void ZoneGuard::ZoneCount::Change(const std::string& record_set) {
  // A deleted record set is already part of the changes.
  if (changed.insert(record_set).second && !deleted.contains(record_set)) ++counts.changes;
}

// Delete followed by Keep gives 1 deletion, then 0, and leaves 1 change; Keep followed by Delete
// ends with the same counts.
void ZoneGuard::ZoneCount::Delete(const std::string& record_set) {
  if (!deleted.insert(record_set).second) return;
  if (!kept.contains(record_set)) ++counts.deletes;
  if (!changed.contains(record_set)) ++counts.changes;
}

bool ZoneGuard::couldPass(int64_t count, int64_t max_percent) {
  // The smallest guarded zone is the easiest to take past a limit, so a count that stays within it
  // there does so in any larger zone.
  return passesLimit(count, kLargestUnguardedZone + 1, max_percent);
}

// The caller must hold the lock, since this reads the settings and both reads and marks the zone's
// counts.
std::optional<schema::Diagnostic> ZoneGuard::check(const std::string& zone_key, int64_t size) {
  ZoneCount& zone = zones_[zone_key];
  const Counts counts = zone.counts;
  if (!zone.reported_deletes && passesLimit(counts.deletes, size, settings_.max_delete_percent) &&
      !allows(settings_.allowed_deletes, zone_key)) {
    // Marked only when an error is really returned. Deletions also count as changes, so a later
    // plan can still report the change limit of the same zone.
    zone.reported_deletes = true;
    return limitError(kDeleteLimit, zone_key, counts.deletes, size, settings_.max_delete_percent);
  }
  if (!zone.reported_changes && passesLimit(counts.changes, size, settings_.max_change_percent) &&
      !allows(settings_.allowed_changes, zone_key)) {
    zone.reported_changes = true;
    return limitError(kChangeLimit, zone_key, counts.changes, size, settings_.max_change_percent);
  }
  return std::nullopt;
}

}  // namespace kestovar
