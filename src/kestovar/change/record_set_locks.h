// Changes of one record set made by this process go one at a time: each holds the lock of the
// record set's key (RecordSetIdentity, so every DNS form of a key is one lock) for its whole
// read, change, read-back and settle read. Processes of other workspaces are not held by it.
#pragma once

#include <mutex>

#include "base/result.h"
#include "ksvrsdk/ksvrsdk.h"

namespace kestovar {

using RecordSetLock = std::unique_lock<std::timed_mutex>;

// Waits until no other change of the record set of `key` runs in this process; the change runs
// while the lock is held. The wait ends with an error at the deadline of the operation on this
// thread, and soon after `client` is stopped.
base::Result<RecordSetLock> LockRecordSet(const ksvrsdk::Client& client,
                                          const ksvrsdk::RRSetKey& key);

}  // namespace kestovar
