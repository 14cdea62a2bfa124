/*
 * Serves the account-level geo groups by passing each call, with the service's client, on to the
 * templates shared with the IP groups. Select walks the pages that SelectWithOffset fetches one at
 * a time; the other calls go to the key's own URI.
 */
#include "ksvrsdk/directional_pool/directional_pool.h"
#include "ksvrsdk/directional_pool/group_requests.h"

namespace ksvrsdk {

namespace {
using Group = AccountLevelGeoDirectionalGroupDTO;
}  // namespace

Listing<Group> GeoDirectionalPoolsService::Select(const GeoDirectionalPoolKey& key,
                                                  const std::string& query) const {
  // The lambda holds key and query by reference, so the walk has to be over when this call
  // returns.
  return WalkPages<Group>(
      client_, [&](int64_t offset) { return SelectWithOffset(key, query, offset); }, "[DEBUG] ");
}

Page<Group> GeoDirectionalPoolsService::SelectWithOffset(const GeoDirectionalPoolKey& key,
                                                         const std::string& query,
                                                         int64_t offset) const {
  return directional_groups::SelectWithOffset(client_, key, query, offset,
                                              &AccountLevelGeoDirectionalGroupListDTO::GeoGroups);
}

Found<Group> GeoDirectionalPoolsService::Find(const GeoDirectionalPoolKey& key) const {
  // Group is spelled out because the arguments do not tell the template which record to decode.
  return directional_groups::Find<Group>(client_, key);
}

Outcome GeoDirectionalPoolsService::Create(const GeoDirectionalPoolKey& key,
                                           const Group& group) const {
  return directional_groups::Send(client_, "POST", key, group);
}

Outcome GeoDirectionalPoolsService::Update(const GeoDirectionalPoolKey& key,
                                           const Group& group) const {
  return directional_groups::Send(client_, "PUT", key, group);
}

Outcome GeoDirectionalPoolsService::Delete(const GeoDirectionalPoolKey& key) const {
  return directional_groups::Delete(client_, key);
}

}  // namespace ksvrsdk
