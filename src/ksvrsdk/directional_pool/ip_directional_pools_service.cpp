#include "ksvrsdk/directional_pool/directional_pool.h"
#include "ksvrsdk/directional_pool/group_requests.h"

namespace ksvrsdk {

namespace {
using IPGroup = AccountLevelIPDirectionalGroupDTO;
}  // namespace

Listing<IPGroup> IPDirectionalPoolsService::Select(const IPDirectionalPoolKey& key,
                                                   const std::string& query) const {
  return WalkPages<IPGroup>(
      client_, [&](int64_t offset) { return SelectWithOffset(key, query, offset); }, "");
}

Page<IPGroup> IPDirectionalPoolsService::SelectWithOffset(const IPDirectionalPoolKey& key,
                                                          const std::string& query,
                                                          int64_t offset) const {
  return directional_groups::SelectWithOffset(client_, key, query, offset,
                                              &AccountLevelIPDirectionalGroupListDTO::IPGroups);
}

Found<IPGroup> IPDirectionalPoolsService::Find(const IPDirectionalPoolKey& key) const {
  return directional_groups::Find<IPGroup>(client_, key);
}

Outcome IPDirectionalPoolsService::Create(const IPDirectionalPoolKey& key,
                                          const IPGroup& group) const {
  return directional_groups::Send(client_, "POST", key, group);
}

Outcome IPDirectionalPoolsService::Update(const IPDirectionalPoolKey& key,
                                          const IPGroup& group) const {
  return directional_groups::Send(client_, "PUT", key, group);
}

Outcome IPDirectionalPoolsService::Delete(const IPDirectionalPoolKey& key) const {
  // A key that fails its check comes back as the status with a null response.
  return directional_groups::Delete(client_, key);
}

}  // namespace ksvrsdk
