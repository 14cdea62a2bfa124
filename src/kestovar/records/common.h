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
#include "schema/framework/datum.h"
#include "schema/framework/import.h"
#include "schema/framework/resource.h"
#include "schema/framework/resource_data.h"
#include "schema/framework/set.h"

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

// The integer `name` of a block; 0 when absent.
int64_t intOf(const schema::Datum::Map& block, const std::string& name);

// A TXT entry as the service returns it: a JSON string literal (blanks around it allowed) gives
// its text and a bare null gives ""; anything else is an error and the caller keeps the entry.
base::Result<std::string> decodeTXTEntry(const std::string& entry);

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

// What `key` holds before this process changes it: readRecordSet's answer, served from a listing
// of the zone when that costs fewer requests (ksvrsdk::RRSetsService::SurveyBeforeChange).
base::Result<std::optional<ksvrsdk::RRSet>> surveyRecordSet(const ksvrsdk::Client& client,
                                                            const ksvrsdk::RRSetKey& key,
                                                            const std::string& error_prefix);

// `found`, the record set of `key` read for `type_name`, or readRecordSetOf's error when it is of
// another kind.
base::Result<std::optional<ksvrsdk::RRSet>> ofKind(
    base::Result<std::optional<ksvrsdk::RRSet>> found, const ksvrsdk::RRSetKey& key,
    const std::string& type_name);

// The resource type that manages record sets like `rrset` (by its profile's "@context":
// "kestovar_record" for none), or "" when no type of this provider does.
std::string resourceTypeOf(const ksvrsdk::RRSet& rrset);

// The read of a type's current state: readRecordSet (from the zone's snapshot where there is
// one, unless `from_snapshot` is false), and an error when the record set found is of another
// kind than `type_name` manages, naming the type to use, so that a type never reads, imports or
// rewrites a record set whose profile is not its own. The kind error says what it is, without
// `error_prefix`: the record set was found.
base::Result<std::optional<ksvrsdk::RRSet>> readRecordSetOf(const ksvrsdk::Client& client,
                                                            const ksvrsdk::RRSetKey& key,
                                                            const std::string& error_prefix,
                                                            const std::string& type_name,
                                                            bool from_snapshot = kFromSnapshot);

// A zone, type or name as one segment of a request path: not empty, and nothing that would
// make the path address something else (ksvrsdk::ValidatePathPart). The error names the
// attribute: invalid name "../x": a request path part may not hold "/".
base::Status checkKeyPart(std::string_view attribute, std::string_view value);
// The same as the validator of a key attribute, so that a known value is refused at plan time.
schema::ValidateFunc validateKeyPart();
// The attributes every pool type has: zone and name (each replacing the pool, checked at plan
// time), ttl (default 3600), allow_overwrite and the computed hostname; each type adds its own.
schema::SchemaMap poolAttributes();
// The attribute of every record-set type that lets a create replace a record set of the type's
// kind that is already there (see createRecordSet); it steers the provider only, so an update
// that changes nothing else sends nothing.
inline constexpr const char* kAllowOverwrite = "allow_overwrite";
schema::Schema allowOverwriteAttribute();
// Writes allow_overwrite as false where it is unset (after an import, or in the state of an
// earlier version), so that such an object plans no change of it; nothing where the schema has
// no such attribute (a data source read through the type's read).
base::Status keepAllowOverwrite(schema::ResourceData& d);
// checkKeyPart of the key's zone, type and name, before any request.
base::Status checkRecordSetKey(const ksvrsdk::RRSetKey& key);

// The import of a record-set resource type: "ZONE/NAME/TYPE" filling `zone`, `name` and
// `type`, or "ZONE/NAME" for the pools whose type is always "A". The identifier is the one a
// create gives (rRSetResource.ID).
schema::ImportForm recordSetImportForm(bool with_type);

// The client the provider configured, or an error when there is none.
base::Result<ksvrsdk::Client*> clientOf(const schema::Meta& meta);

}  // namespace kestovar
