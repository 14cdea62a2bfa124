// The change rules for objects that a create names itself, so that their key is known before
// the request: account-level directional groups (by account and name) and notifications (by
// pool record set and address). The same rules as the record-set types:
// - create: what the key holds is read first. A refusal leaves no identifier. Applied: the
//   identifier is set and the type's read runs. Unknown: an object that was there before is
//   left alone (no identifier); a new one that holds what was sent is taken, with a warning; a
//   new one holding something else is not taken; none at all keeps the identifier with an
//   error, so the host keeps the object (tainted) in case the create still lands.
// - update: the object keeps its identifier; an unknown outcome succeeds with a warning when
//   the object holds what was sent, and fails after writing what the service holds otherwise.
// - delete: an object already gone counts as deleted; an unknown outcome is settled by a
//   lookup.
#pragma once

#include <functional>
#include <string>

#include "base/result.h"
#include "ksvrsdk/found.h"
#include "ksvrsdk/http.h"
#include "schema/framework/resource.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

// What the key holds now.
struct KeyedLookup {
  bool exists = false;
  bool as_sent = false;  // it holds what the change sends
};

// The service's answer that the object does not exist.
bool keyedObjectMissing(const base::Error& error);

struct KeyedChange {
  schema::ResourceData& data;
  const schema::Meta& meta;
  // The type's read: writes what the service holds, or clears the identifier when it has none.
  schema::CrudFunc read;
  std::string type_name;  // "kestovar_geo_group"
  std::string failed;     // the prefix of this operation's errors, "create failed: "
  std::string object;     // "the geo group accounts/alice/dirgroups/geo/europe"
  std::string id;         // the identifier a create gives
  std::function<base::Result<KeyedLookup>()> lookup;
  std::function<ksvrsdk::Outcome()> send;  // the one change request
};

// What a lookup of one object found: absent on the service's not-found answer, an error on any
// other failure, else the object with whether `as_sent` says it holds what was sent.
template <class T, class AsSent>
base::Result<KeyedLookup> KeyedLookupOf(const ksvrsdk::Found<T>& found, AsSent as_sent) {
  if (!found.outcome.ok()) {
    if (keyedObjectMissing(found.outcome.error())) return KeyedLookup{};
    return found.outcome.error();
  }
  return KeyedLookup{true, as_sent(found.item)};
}

// The zone, name and type of the pool record set an item (`item`: "notification") belongs to,
// each replacing it; the type defaults to "A".
schema::SchemaMap poolItemKeyAttributes(const std::string& item);

base::Status createKeyed(const KeyedChange& change);
base::Status updateKeyed(const KeyedChange& change);
base::Status deleteKeyed(const KeyedChange& change);

}  // namespace kestovar
