// The record-set resource types' parts of the change engine: a record set's key is its place,
// surveyed by reading it; a record set holds what was sent when its TTL, records and profile
// members are those sent; and before an update or delete the record set must still be of the
// kind the type manages, so that a record set turned into a pool (or the other way round) since
// the plan is never rewritten or deleted by the wrong type.
#pragma once

#include <string>

#include "base/result.h"
#include "kestovar/records/common.h"
#include "schema/framework/resource.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

// One create, update or delete of a record-set resource type, with the type's own parts.
struct RecordSetChange {
  const ksvrsdk::Client& client;
  const rRSetResource& record;
  schema::ResourceData& data;
  const schema::Meta& meta;
  // The type's read operation: writes the attributes from the service's record set, or clears
  // the identifier when the service no longer has it.
  schema::CrudFunc read;
  std::string type_name;  // "kestovar_tcpool", for log lines and the kind check
  std::string failed;     // the type's prefix of this operation's errors, "create failed: "
};

// The change engine's CreateKeyed, UpdateObject and DeleteObject over the record set; a key
// that checkRecordSetKey refuses fails before any request. A create over a record set already
// there replaces it when `allow_overwrite` is set and it is of the type's kind; otherwise the
// service refuses it and the error says how to manage it here. A delete of a record set already
// gone counts as done; an update or a delete of a record set of another kind is refused.
base::Status createRecordSet(const RecordSetChange& change);
base::Status updateRecordSet(const RecordSetChange& change);
base::Status deleteRecordSet(const RecordSetChange& change);

// Whether the record set `found` holds what `sent` asked for: the same TTL and records (in any
// order, TXT texts with or without quotes), and every member of the sent profile (the service
// may add its own), or no profile when none was sent.
bool holdsWhatWasSent(const ksvrsdk::RRSet& found, const ksvrsdk::RRSet& sent);

}  // namespace kestovar
