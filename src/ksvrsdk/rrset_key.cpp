/*
 * Turns a key of zone, record type and owner name into request paths below "zones/". URI builds
 * the base path, and the alerts, events, notifications and probes paths append their own segment
 * to it, so a change in URI reaches them as well. Key parts and queries are inserted as given, and
 * no path method calls Validate; checking the key first is up to the caller.
 */
#include <fmt/format.h>

#include "ksvrsdk/key_part.h"
#include "ksvrsdk/rrset.h"

namespace ksvrsdk {

base::Status RRSetKey::Validate() const {
  return CheckKeyParts({{"zone", &Zone}, {"record type", &Type}, {"owner name", &Name}});
}

std::string RRSetKey::URI() const {
  std::string uri;
  uri.reserve(Zone.size() + Type.size() + Name.size() + 14);
  uri += "zones/";
  uri += Zone;
  uri += "/rrsets";
  // The name is used only below a type, as it would otherwise stand in the type's place: zone "a."
  // and name "w.a." without a type give "zones/a./rrsets".
  if (!Type.empty()) {
    uri += '/';
    uri += Type;
    if (!Name.empty()) {
      uri += '/';
      uri += Name;
    }
  }
  return uri;
}

std::string RRSetKey::QueryURI(int64_t offset) const {
  // "ANY" fills an empty type so that URI keeps the name: "zones/a./rrsets/ANY/w.a.?offset=0".
  std::string uri = Type.empty() ? RRSetKey{Zone, "ANY", Name}.URI() : URI();
  uri += "?offset=";
  uri += std::to_string(offset);
  return uri;
}

std::string RRSetKey::AlertsURI() const { return fmt::format("{}/alerts", URI()); }

std::string RRSetKey::AlertsQueryURI(int64_t offset) const {
  if (offset == 0) return AlertsURI();
  return fmt::format("{}?offset={}", AlertsURI(), offset);
}

std::string RRSetKey::EventsURI() const { return fmt::format("{}/events", URI()); }

std::string RRSetKey::EventsQueryURI(const std::string& query, int64_t offset) const {
  if (!query.empty()) {
    return fmt::format("{}?sort=NAME&query={}&offset={}", EventsURI(), query, offset);
  }
  if (offset == 0) return EventsURI();
  return fmt::format("{}?offset={}", EventsURI(), offset);
}

std::string RRSetKey::NotificationsURI() const { return fmt::format("{}/notifications", URI()); }

std::string RRSetKey::NotificationsQueryURI(const std::string& query, int64_t offset) const {
  if (!query.empty()) {
    return fmt::format("{}?sort=NAME&query={}&offset={}", NotificationsURI(), query, offset);
  }
  return fmt::format("{}?offset={}", NotificationsURI(), offset);
}

std::string RRSetKey::ProbesURI() const { return fmt::format("{}/probes", URI()); }

std::string RRSetKey::ProbesQueryURI(const std::string& query) const {
  if (!query.empty()) return fmt::format("{}?sort=NAME&query={}", ProbesURI(), query);
  return ProbesURI();
}

}  // namespace ksvrsdk
