// What the emulator keeps below a pool record set: probe alerts, scheduled events and e-mail
// notifications, each collection in the order its items were added.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "http_util.h"

namespace emulator {

// The record set the items belong to: zone (with its dot), qualified owner name, type.
using PoolRecordKey = std::tuple<std::string, std::string, std::string>;

// "alerts", "events" or "notifications", and the member that names an item of each (none for
// alerts, which are only listed).
bool IsPoolItemCollection(const std::string& collection);
const char* PoolItemIdMember(const std::string& collection);

class PoolItems {
 public:
  std::vector<Json>& Items(const PoolRecordKey& record, const std::string& collection) {
    return items_[record][collection];
  }
  // The item of `collection` whose id member equals `id`; nullptr when there is none.
  Json* Find(const PoolRecordKey& record, const std::string& collection, const std::string& id);
  bool Remove(const PoolRecordKey& record, const std::string& collection, const std::string& id);
  // Drops every item of a record set that is gone.
  void RemoveRecord(const PoolRecordKey& record) { items_.erase(record); }
  // Every item as {"zone","ownerName","rrtype","collection","item"}.
  Json All() const;
  void Clear() { items_.clear(); }

 private:
  std::map<PoolRecordKey, std::map<std::string, std::vector<Json>>> items_;
};

}  // namespace emulator
