// The changes of kestovar_record_value: one value added to or removed from a plain record set
// that other configurations may also write, all its other values sent back as the service holds
// them. Each change holds the record set's lock (LockRecordSet) and is a read, the whole record
// set written back with the one value added or removed (a POST when there is none yet, a DELETE
// when the value was the last), and a read-back. The service has no conditional write, so
// another process may write between the read and the write, or land a write based on an older
// read after it: so each write whose read-back shows the change is followed by a settle read a
// while later (settle_window.h). When a read-back or settle read shows this change missing
// although the service applied it, another writer's change replaced it; then the record set as
// it is now is written once more with this change, keeping the other writer's, and a warning
// names that change; after kMaxWriteBacks such write-backs the change fails, asking to apply
// again. A write-back never brings back a value that is not in the record set as read, and a
// value of another writer that vanishes is never written back: its owner may have removed it.
// A change whose outcome is unknown (a lost connection, a 5xx answer) is never sent again: the
// read-back settles it.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "ksvrsdk/ksvrsdk.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

struct ValueChange {
  const ksvrsdk::Client& client;
  ksvrsdk::RRSetKey key;
  std::string value;  // one record's data of key.Type
  int64_t ttl = 0;    // of a record set the add creates
  schema::ResourceData& data;
  std::string id;  // the resource identifier an add gives
};

// Adds the value. Done (the value is there): the identifier is set, with a warning when it was
// there before. Refused: nothing changed, no identifier. A read-back that fails after the write
// keeps the identifier with an error, so the host keeps the object for the next apply to check.
base::Status AddRecordValue(const ValueChange& change);

// Removes the value; a value or record set already gone counts as removed. An error leaves the
// object in the state.
base::Status RemoveRecordValue(const ValueChange& change);

// The plain record set of `key` as the service holds it, nullopt when there is none; a pool is
// an error naming the type that manages it.
base::Result<std::optional<ksvrsdk::RRSet>> ReadSharedRecordSet(const ksvrsdk::Client& client,
                                                                const ksvrsdk::RRSetKey& key,
                                                                bool from_snapshot);

}  // namespace kestovar
