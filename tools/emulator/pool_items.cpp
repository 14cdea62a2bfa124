/*
 * Looks up, removes and exports the items kept below pool record sets. Find and Remove identify an
 * item by the member PoolItemIdMember gives for its collection, and both reach the list through
 * Items, which creates an empty one on first use.
 */
#include "pool_items.h"

#include <algorithm>

namespace emulator {

bool IsPoolItemCollection(const std::string& collection) {
  return collection == "alerts" || collection == "events" || collection == "notifications";
}

const char* PoolItemIdMember(const std::string& collection) {
  if (collection == "events") return "id";
  if (collection == "notifications") return "email";
  return nullptr;
}

Json* PoolItems::Find(const PoolRecordKey& record, const std::string& collection,
                      const std::string& id) {
  const char* member = PoolItemIdMember(collection);
  // Alerts have no id member, so they can be neither found nor removed one by one.
  if (member == nullptr) return nullptr;
  auto& items = Items(record, collection);
  auto it = std::find_if(items.begin(), items.end(),
                         [&](const Json& item) { return item.value(member, "") == id; });
  // Points into the vector, so it holds only until items are added to or removed from that list.
  return it == items.end() ? nullptr : &*it;
}

bool PoolItems::Remove(const PoolRecordKey& record, const std::string& collection,
                       const std::string& id) {
  Json* item = Find(record, collection, id);
  if (item == nullptr) return false;
  auto& items = Items(record, collection);
  // Find returned an address inside this same contiguous vector, so the difference is the index:
  // the third item gives 2.
  items.erase(items.begin() + (item - items.data()));
  return true;
}

// The maps sort by record and then by collection name; within a collection the items keep the
// order they were added in. Lists that are empty leave no trace in the result.
Json PoolItems::All() const {
  Json out = Json::array();
  for (const auto& [record, collections] : items_) {
    for (const auto& [collection, items] : collections) {
      for (const Json& item : items) {
        out.push_back(Json{{"zone", std::get<0>(record)},
                           {"ownerName", std::get<1>(record)},
                           {"rrtype", std::get<2>(record)},
                           {"collection", collection},
                           {"item", item}});
      }
    }
  }
  return out;
}

}  // namespace emulator
