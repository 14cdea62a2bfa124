// Changes of one record set made by this process go one at a time: each holds the lock of the
// record set's key (RecordSetIdentity, so every DNS form of a key is one lock) for its whole
// read, change and read-back. Processes of other workspaces are not held by it.
#pragma once

#include <mutex>

#include "ksvrsdk/ksvrsdk.h"

namespace kestovar {

// Waits until no other change of the record set of `key` runs in this process; the change
// runs while the lock is held.
std::unique_lock<std::mutex> LockRecordSet(const ksvrsdk::RRSetKey& key);

}  // namespace kestovar
