/*
 * Carries out the requests for events. Find, Update and Delete address one event by its GUID,
 * while listing and Create need only the record set's key. A key that fails its check ends the
 * call with that status before the client is asked to send.
 */
#include "ksvrsdk/event/event.h"
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/page_walk.h"
#include "ksvrsdk/record_set_key_check.h"

namespace ksvrsdk {
namespace {

// The record set's parts come first, so a key with both a bad part there and a bad GUID is
// reported for the former.
base::Status checkKey(const EventKey& key) {
  if (auto s = CheckRRSetKeyParts(key.RRSetKey()); !s.ok()) return s;
  return CheckKeyParts({{"event GUID", &key.GUID}});
}

}  // namespace

Listing<EventInfoDTO> EventsService::Select(const RRSetKey& key, const std::string& query) const {
  return WalkPages<EventInfoDTO>(
      client_, [&](int64_t offset) { return SelectWithOffset(key, query, offset); }, "");
}

Page<EventInfoDTO> EventsService::SelectWithOffset(const RRSetKey& key, const std::string& query,
                                                   int64_t offset) const {
  // The check's status is passed as an argument, so the path is built even for a key that fails
  // it.
  return FetchPage(client_, CheckRRSetKeyParts(key), key.EventsQueryURI(query, offset), "events",
                   &EventInfoListDTO::Events);
}

Found<EventInfoDTO> EventsService::Find(const EventKey& key) const {
  Found<EventInfoDTO> found;
  if (auto s = checkKey(key); !s.ok()) {
    found.outcome.status = s;
    return found;
  }
  found.outcome = client_.Get(key.URI(), ResultTarget::Into(&found.item));
  return found;
}

Outcome EventsService::Create(const RRSetKey& key, const EventInfoDTO& event) const {
  if (auto s = CheckRRSetKeyParts(key); !s.ok()) return {nullptr, s};
  return client_.Post(key.EventsURI(), event.ToJSON(), ResultTarget::None());
}

Outcome EventsService::Update(const EventKey& key, const EventInfoDTO& event) const {
  if (auto s = checkKey(key); !s.ok()) return {nullptr, s};
  return client_.Put(key.URI(), event.ToJSON(), ResultTarget::None());
}

Outcome EventsService::Delete(const EventKey& key) const {
  if (auto s = checkKey(key); !s.ok()) return {nullptr, s};
  return client_.Delete(key.URI(), {});
}

}  // namespace ksvrsdk
