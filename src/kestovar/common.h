// The bridge between a resource's attributes and the service's record sets, shared by the
// record-set resource types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "ksvrsdk/ksvrsdk.h"
#include "schema/datum.h"
#include "schema/import.h"
#include "schema/resource.h"
#include "schema/resource_data.h"
#include "schema/set.h"

namespace kestovar {

// The provider-side record of one record set, read from a resource's attributes.
struct rRSetResource {
  std::string OwnerName;
  std::string RRType;
  std::optional<std::vector<std::string>> RData;
  int64_t TTL = 0;
  ksvrsdk::RawProfile Profile;
  std::string Zone;

  ksvrsdk::RRSetKey RRSetKey() const;
  ksvrsdk::RRSet RRSet() const;
  // The resource identifier: owner name, a full stop, the zone, joined as they are.
  std::string ID() const;

  // %+v: {OwnerName:app RRType:A RData:[...] TTL:3600 Profile:map[...] Zone:zone1.}
  std::string String() const;
  // %#v: kestovar.rRSetResource{OwnerName:"app", ...}
  std::string GoString() const;
};

// %#v of a record set as read from the service.
std::string GoStringRRSet(const ksvrsdk::RRSet& rrset);

// The "host" of each nested block, in order.
std::vector<std::string> unzipRdataHosts(const schema::Datum::List& blocks);

// A set of strings hashed by the string hash; equal texts collapse into one element.
schema::Set makeSetFromStrings(const std::vector<std::string>& items);

// The set's elements as strings in set order; absent when the set is empty.
std::optional<std::vector<std::string>> stringsOfSet(const schema::Set& set);

// The full name of a record set: the owner name when it ends in ".", else owner name and zone
// joined by "."; the zone alone when the owner name is empty.
std::string hostnameOf(const std::string& owner_name, const std::string& zone);

// The record set of `key` as the service lists it now: the first record set of the answer, or
// nullopt when the service says it no longer exists. Other failures, an answer without any
// record set and a key that checkRecordSetKey refuses are errors whose text starts with
// `error_prefix`.
// A read operation's read of the current state (`from_snapshot`) may be served from the zone's
// snapshot when the provider has them on; lookups after a change never pass it.
inline constexpr bool kFromSnapshot = true;
base::Result<std::optional<ksvrsdk::RRSet>> readRecordSet(const ksvrsdk::Client& client,
                                                          const ksvrsdk::RRSetKey& key,
                                                          const std::string& error_prefix,
                                                          bool from_snapshot = false);

// How a change request ended for the object it was about.
enum class ChangeOutcome {
  kApplied,  // the service answered 2xx (whatever the body), or its task completed so
  kRefused,  // the service answered with an error: nothing changed
  kUnknown,  // anything else: a failed connection, a time-out, a task that failed, never
             // finished or whose result could not be fetched; the change may have happened
};
// `method` is the change's own ("POST", "PUT", "DELETE").
ChangeOutcome changeOutcomeOf(const ksvrsdk::Outcome& outcome, const std::string& method);

// A zone, type or name as one segment of a request path: not empty, and nothing that would
// make the path address something else (ksvrsdk::ValidatePathPart). The error names the
// attribute: invalid name "../x": a request path part may not hold "/".
base::Status checkKeyPart(std::string_view attribute, std::string_view value);
// The same as the validator of a key attribute, so that a known value is refused at plan time.
schema::ValidateFunc validateKeyPart();
// The attributes every pool type has: zone and name (each replacing the pool, checked at plan
// time), ttl (default 3600) and the computed hostname; each type adds its own.
schema::SchemaMap poolAttributes();
// checkKeyPart of the key's zone, type and name, before any request.
base::Status checkRecordSetKey(const ksvrsdk::RRSetKey& key);

// The type's read right after the service applied a change (`what`: "created", "updated"):
// when it finds nothing, `object` ("the record set zones/…") keeps its identifier and the
// change fails, so the host keeps the object instead of forgetting it.
base::Status readBackAfterChange(schema::ResourceData& data, const schema::Meta& meta,
                                 const schema::CrudFunc& read, const std::string& type_name,
                                 const std::string& what, const std::string& object);

// A change whose outcome is unknown (`cause`): the type's read looks the object up and writes
// what the service holds; the identifier stays whatever it finds, and the change fails with
// `failed`, the cause and what the lookup found.
base::Status settleUnknownChange(schema::ResourceData& data, const schema::Meta& meta,
                                 const schema::CrudFunc& read, const std::string& type_name,
                                 const std::string& failed, const base::Error& cause,
                                 const std::string& object);

// One create, update or delete of a record-set resource type, with the type's own parts.
struct RecordSetChange {
  const ksvrsdk::Client& client;
  const rRSetResource& record;
  schema::ResourceData& data;
  const schema::Meta& meta;
  // The type's read operation: writes the attributes from the service's record set, or clears
  // the identifier when the service no longer has it.
  schema::CrudFunc read;
  std::string type_name;  // "kestovar_tcpool", for log lines
  std::string failed;     // the type's prefix of this operation's errors, "create failed: "
};

// The rules every record-set type follows, so that no object the service holds is lost:
// - create: a refusal leaves no identifier. Otherwise the identifier is set; once applied the
//   type's read runs, and when the outcome is unknown the read looks the record set up. In
//   either case a record set the service does not list keeps its identifier with an error, so
//   the host keeps the object (tainted, to be replaced) instead of forgetting it.
// - update: the same, on an object that keeps its identifier whatever happens.
// - delete: a record set that is already gone (code 70002) counts as deleted; an unknown
//   outcome is settled by looking the record set up.
base::Status createRecordSet(const RecordSetChange& change);
base::Status updateRecordSet(const RecordSetChange& change);
base::Status deleteRecordSet(const RecordSetChange& change);

// The service's "no such object" answer: an error list whose first entry has code 70002.
bool isNotFound(const base::Error& error);

// The import of a record-set resource type: "ZONE/NAME/TYPE" filling `zone`, `name` and
// `type`, or "ZONE/NAME" for the pools whose type is always "A". The identifier is the one a
// create gives (rRSetResource.ID).
schema::ImportForm recordSetImportForm(bool with_type);

// The client the provider configured, or an error when there is none.
base::Result<ksvrsdk::Client*> clientOf(const schema::Meta& meta);

}  // namespace kestovar
