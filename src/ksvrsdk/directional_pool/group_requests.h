// The requests that the geo and IP group services share, apart from their records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ksvrsdk/directional_pool/directional_pool.h"
#include "ksvrsdk/key_part.h"
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/page_walk.h"

namespace ksvrsdk::directional_groups {

template <class Key>
base::Status CheckKey(const Key& key) {
  return CheckKeyParts({{"account name", &key.Account.name}, {"group name", &key.Name}});
}

// One page: GET the key's QueryURI, decoded as `List`, whose member `items` holds the groups.
template <class List, class Item, class Key>
Page<Item> SelectWithOffset(const Client& client, const Key& key, const std::string& query,
                            int64_t offset, std::vector<Item> List::*items) {
  return FetchPage(client, CheckKey(key), key.QueryURI(query, offset), nullptr, items);
}

template <class Item, class Key>
Found<Item> Find(const Client& client, const Key& key) {
  Found<Item> found;
  if (auto s = CheckKey(key); !s.ok()) {
    found.outcome.status = s;
    return found;
  }
  found.outcome = client.Get(key.URI(), ResultTarget::Into(&found.item));
  return found;
}

// POST or PUT of a group to the key's URI; the answer body is not read.
template <class Item, class Key>
Outcome Send(const Client& client, const std::string& method, const Key& key, const Item& group) {
  if (auto s = CheckKey(key); !s.ok()) return {nullptr, s};
  return client.Do(method, key.URI(), group.ToJSON(), ResultTarget::None());
}

template <class Key>
Outcome Delete(const Client& client, const Key& key) {
  if (auto s = CheckKey(key); !s.ok()) return {nullptr, s};
  return client.Delete(key.URI(), {});
}

}  // namespace ksvrsdk::directional_groups
