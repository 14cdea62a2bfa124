#include "kestovar/provider/destroy_warnings.h"

#include <fmt/format.h>

#include <vector>

#include "base/log.h"
#include "kestovar/records/common.h"

namespace kestovar {

namespace {

// Probes, notifications and events live below pool record sets; a plain record set has no
// profile, and so nothing below it to list.
struct PoolKind {
  const char* type_name;
  const char* fixed_type;  // the pools that are always "A"; none: the `type` attribute
};

const PoolKind kPools[] = {
    {"kestovar_tcpool", "A"},
    {"kestovar_rdpool", "A"},
    {"kestovar_dirpool", nullptr},
};

// One listing; a failure is logged and lists nothing, since a warning must not stop a destroy.
template <class Items>
std::vector<std::string> namesOf(const char* what, const std::string& uri, const base::Status& st,
                                 const Items& items,
                                 std::string (*name)(const typename Items::value_type&)) {
  std::vector<std::string> out;
  if (!st.ok()) {
    base::Logf("[INFO] destroy plan: listing the {} of {} failed: {}", what, uri,
               st.error().message());
    return out;
  }
  for (const auto& item : items) out.push_back(name(item));
  return out;
}

std::string probeName(const ksvrsdk::ProbeInfoDTO& p) {
  return fmt::format("{} probe {}", p.ProbeType, p.ID);
}
std::string notificationName(const ksvrsdk::NotificationDTO& n) { return "to " + n.Email; }
std::string eventName(const ksvrsdk::EventInfoDTO& e) {
  return fmt::format("{} event {}", e.EventType, e.ID);
}

schema::DestroyCheckFunc checkFor(const PoolKind& kind) {
  return [kind](const schema::ResourceData& d, const schema::Meta& meta) {
    schema::Diagnostics out;
    auto client = clientOf(meta);
    if (!client.ok()) return out;
    const ksvrsdk::RRSetKey key{d.GetString("zone"),
                                kind.fixed_type != nullptr ? kind.fixed_type : d.GetString("type"),
                                d.GetString("name")};
    if (!checkRecordSetKey(key).ok()) return out;
    std::vector<std::string> parts;
    if (key.Type == "A") {
      auto probes = (*client)->Probes.Select(key, "");
      auto names = namesOf("probes", key.URI(), probes.outcome.status, probes.items, probeName);
      if (!names.empty()) parts.push_back(fmt::format("probes: {}", fmt::join(names, ", ")));
    }
    auto notifications = (*client)->Notifications.Select(key, "");
    auto names = namesOf("notifications", key.URI(), notifications.status, notifications.items,
                         notificationName);
    if (!names.empty()) parts.push_back(fmt::format("notifications: {}", fmt::join(names, ", ")));
    auto events = (*client)->Events.Select(key, "");
    names = namesOf("events", key.URI(), events.status, events.items, eventName);
    if (!names.empty()) parts.push_back(fmt::format("events: {}", fmt::join(names, ", ")));
    // The destroy itself is in the plan; only what goes with it unseen is worth a warning.
    if (parts.empty()) return out;
    const std::string hostname = hostnameOf(d.GetString("name"), d.GetString("zone"));
    out.push_back(schema::WarningDiagnostic(
        fmt::format("Destroying {} {} also deletes what hangs below it", kind.type_name, hostname),
        fmt::format("The service deletes these with the record set {} ({}): {}. Resources of this "
                    "or another workspace that manage them will find them gone.",
                    hostname, key.Type, fmt::join(parts, "; "))));
    return out;
  };
}

}  // namespace

std::map<std::string, schema::DestroyCheckFunc> RecordSetDestroyChecks() {
  std::map<std::string, schema::DestroyCheckFunc> checks;
  for (const auto& kind : kPools) checks[kind.type_name] = checkFor(kind);
  return checks;
}

}  // namespace kestovar
