/*
 * Serialises changes of one record set through a process-wide map of timed mutexes. LockRecordSet
 * gets the mutex from lockOf and waits in slices of at most 20 ms, checking the client's stop and
 * the operation's deadline between them. The caller holds the lock for as long as it keeps the
 * returned value.
 */
#include "kestovar/change/record_set_locks.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "kestovar/records/dns_compare.h"
#include "ksvrsdk/operation_deadline.h"

namespace kestovar {

namespace {

// How often a waiting change looks whether the client was stopped.
constexpr std::chrono::milliseconds kStopCheck{20};

std::timed_mutex& lockOf(const ksvrsdk::RRSetKey& key) {
  // The locks stay for the life of the process: a configuration names few record sets.
  static std::mutex locks_mutex;
  // No entry is erased, so the returned reference stays valid after locks_mutex is released.
  static std::map<std::string, std::unique_ptr<std::timed_mutex>> locks;
  std::lock_guard<std::mutex> guard(locks_mutex);
  auto& slot = locks[RecordSetIdentity(key.Zone, key.Name, key.Type)];
  if (!slot) slot = std::make_unique<std::timed_mutex>();
  return *slot;
}

}  // namespace

base::Result<RecordSetLock> LockRecordSet(const ksvrsdk::Client& client,
                                          const ksvrsdk::RRSetKey& key) {
  RecordSetLock lock(lockOf(key), std::defer_lock);
  const auto deadline = ksvrsdk::OperationDeadline::Current();
  for (;;) {
    if (client.Stopped()) {
      return base::Error(
          fmt::format("stopped while waiting for another change of the record set {} in this apply",
                      key.URI()));
    }
    auto until = std::chrono::steady_clock::now() + kStopCheck;
    // With 5 ms left to the deadline, this slice lasts 5 ms instead of 20.
    if (deadline && *deadline < until) until = *deadline;
    // A deadline already past still gets this one attempt before the error below.
    if (lock.try_lock_until(until)) return lock;
    if (deadline && std::chrono::steady_clock::now() >= *deadline) {
      return base::Error(fmt::format(
          "the operation's time limit ran out while waiting for another change of the record "
          "set {} in this apply",
          key.URI()));
    }
  }
}

}  // namespace kestovar
