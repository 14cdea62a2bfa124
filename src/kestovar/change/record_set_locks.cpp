#include "kestovar/change/record_set_locks.h"

#include <map>
#include <memory>
#include <string>

#include "kestovar/records/dns_compare.h"

namespace kestovar {

std::unique_lock<std::mutex> LockRecordSet(const ksvrsdk::RRSetKey& key) {
  // The locks stay for the life of the process: a configuration names few record sets.
  static std::mutex locks_mutex;
  static std::map<std::string, std::unique_ptr<std::mutex>> locks;
  std::mutex* lock = nullptr;
  {
    std::lock_guard<std::mutex> guard(locks_mutex);
    auto& slot = locks[RecordSetIdentity(key.Zone, key.Name, key.Type)];
    if (!slot) slot = std::make_unique<std::mutex>();
    lock = slot.get();
  }
  return std::unique_lock<std::mutex>(*lock);
}

}  // namespace kestovar
