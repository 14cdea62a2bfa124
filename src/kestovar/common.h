// The bridge between a resource's attributes and the service's record sets, shared by the
// record-set resource types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "ksvrsdk/ksvrsdk.h"
#include "schema/datum.h"
#include "schema/import.h"
#include "schema/resource.h"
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
// nullopt when the service says it no longer exists. Other failures, and an answer without any
// record set, are errors whose text starts with `error_prefix`.
base::Result<std::optional<ksvrsdk::RRSet>> readRecordSet(const ksvrsdk::Client& client,
                                                          const ksvrsdk::RRSetKey& key,
                                                          const std::string& error_prefix);

// The service's "no such object" answer: an error list whose first entry has code 70002.
bool isNotFound(const base::Error& error);

// The import of a record-set resource type: "ZONE/NAME/TYPE" filling `zone`, `name` and
// `type`, or "ZONE/NAME" for the pools whose type is always "A". The identifier is the one a
// create gives (rRSetResource.ID).
schema::ImportForm recordSetImportForm(bool with_type);

// The client the provider configured, or an error when there is none.
base::Result<ksvrsdk::Client*> clientOf(const schema::Meta& meta);

}  // namespace kestovar
