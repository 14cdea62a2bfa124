#include "ksvrsdk/directional_pool/directional_pool.h"
#include "ksvrsdk/directional_pool/group_requests.h"

namespace ksvrsdk {

namespace {
using GeoGroup = AccountLevelGeoDirectionalGroupDTO;
}  // namespace

Listing<GeoGroup> GeoDirectionalPoolsService::Select(const GeoDirectionalPoolKey& key,
                                                     const std::string& query) const {
  return WalkPages<GeoGroup>(
      client_, [&](int64_t offset) { return SelectWithOffset(key, query, offset); }, "[DEBUG] ");
}

Page<GeoGroup> GeoDirectionalPoolsService::SelectWithOffset(const GeoDirectionalPoolKey& key,
                                                            const std::string& query,
                                                            int64_t offset) const {
  return directional_groups::SelectWithOffset(client_, key, query, offset,
                                              &AccountLevelGeoDirectionalGroupListDTO::GeoGroups);
}

Found<GeoGroup> GeoDirectionalPoolsService::Find(const GeoDirectionalPoolKey& key) const {
  return directional_groups::Find<GeoGroup>(client_, key);
}

Outcome GeoDirectionalPoolsService::Create(const GeoDirectionalPoolKey& key,
                                           const GeoGroup& group) const {
  return directional_groups::Send(client_, "POST", key, group);
}

Outcome GeoDirectionalPoolsService::Update(const GeoDirectionalPoolKey& key,
                                           const GeoGroup& group) const {
  return directional_groups::Send(client_, "PUT", key, group);
}

Outcome GeoDirectionalPoolsService::Delete(const GeoDirectionalPoolKey& key) const {
  return directional_groups::Delete(client_, key);
}

}  // namespace ksvrsdk
