#include <fmt/format.h>

#include "base/log.h"
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/notification/notification.h"
#include "ksvrsdk/page_walk.h"
#include "ksvrsdk/record_set_key_check.h"

namespace ksvrsdk {
namespace {

base::Status checkKey(const NotificationKey& key) {
  // With both the record set and the address at fault, the record set's error is the one returned.
  if (auto s = CheckRRSetKeyParts(key.RRSetKey()); !s.ok()) return s;
  return CheckKeyParts({{"notification e-mail address", &key.Email}});
}

}  // namespace

Listing<NotificationDTO> NotificationsService::Select(const RRSetKey& key,
                                                      const std::string& query) const {
  // For 120 items in pages of 50, the offsets are 0, 50 and 100; then 100 + 20 reaches the total.
  // A refused key has no response, so it is not retried.
  return WalkPages<NotificationDTO>(
      client_, [&](int64_t offset) { return SelectWithOffset(key, query, offset); }, "[DEBUG] ");
}

Page<NotificationDTO> NotificationsService::SelectWithOffset(const RRSetKey& key,
                                                             const std::string& query,
                                                             int64_t offset) const {
  const base::Status key_check = CheckRRSetKeyParts(key);
  Page<NotificationDTO> page =
      FetchPage(client_, key_check, key.NotificationsQueryURI(query, offset), "notifications",
                &NotificationListDTO::Notifications);
  if (key_check.ok() && base::LogEnabled("DEBUG - ")) {
    base::Log(fmt::format("DEBUG - ResultInfo: {}\n", page.info.String()));
  }
  return page;
}

Found<NotificationDTO> NotificationsService::Find(const NotificationKey& key) const {
  Found<NotificationDTO> found;
  if (auto s = checkKey(key); !s.ok()) {
    found.outcome.status = s;
    return found;
  }
  // The item is assigned only after the whole answer has decoded, so on failure it stays at its
  // default.
  found.outcome = client_.Get(key.URI(), ResultTarget::Into(&found.item));
  return found;
}

Outcome NotificationsService::Create(const NotificationKey& key,
                                     const NotificationDTO& notification) const {
  if (auto s = checkKey(key); !s.ok()) return {nullptr, s};
  return client_.Post(key.URI(), notification.ToJSON(), ResultTarget::None());
}

Outcome NotificationsService::Update(const NotificationKey& key,
                                     const NotificationDTO& notification) const {
  if (auto s = checkKey(key); !s.ok()) return {nullptr, s};
  return client_.Put(key.URI(), notification.ToJSON(), ResultTarget::None());
}

Outcome NotificationsService::Delete(const NotificationKey& key) const {
  if (auto s = checkKey(key); !s.ok()) return {nullptr, s};
  return client_.Delete(key.URI(), {});
}

}  // namespace ksvrsdk
