// What the data sources share: the not-found rule, reading one object through a resource type's
// read, the pool kind of a record set and the attributes that address a pool record set.
#pragma once

#include <map>
#include <string>

#include "base/result.h"
#include "ksvrsdk/ksvrsdk.h"
#include "schema/framework/resource.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

// The error of a data source whose object the service does not have; `what` names what was
// looked up ("the record set zones/example.com./rrsets/A/www").
base::Error dataSourceNotFound(const std::string& type_name, const std::string& what);

// A listing's error: the service's not-found answer names `what` as missing, any other error
// reads "<type_name>: reading <what> failed: <error>".
base::Error listingFailed(const std::string& type_name, const std::string& what,
                          const base::Error& error);

// Reads one object with a resource type's read: the identifier is set to `id`, the read runs,
// and a read that clears it (the service has no such object) fails with dataSourceNotFound.
base::Status readThroughResource(schema::ResourceData& d, const schema::Meta& meta,
                                 const schema::CrudFunc& read, const std::string& id,
                                 const std::string& type_name, const std::string& what);

// The kind of pool a record set's profile makes it: "tcpool", "rdpool", "dirpool" or "sbpool"
// from the profile's "@context" (its last path segment, lower case, without ".jsonschema");
// "" for a record set without a profile.
std::string poolKindOf(const ksvrsdk::RawProfile& profile);

// A required text that names the object looked up, checked as a request path part.
schema::Schema keyInput(std::string description);

// zone, name and type of a pool record set whose alerts, events or notifications a data source
// lists; `type` may be left out for "A".
schema::SchemaMap poolRecordInputs(const std::string& items);
// The record set those attributes address; writes "A" when no type was given.
base::Result<ksvrsdk::RRSetKey> poolRecordKeyOf(schema::ResourceData& d);

// The strings as a list datum.
schema::Datum stringList(const std::vector<std::string>& items);

}  // namespace kestovar
