// The bridge between a probe resource's attributes and the service's probes, shared by the
// probe resource types: the provider-side record of a probe, the limit blocks, the identifier
// rules, and the create, read, update and delete steps that both types run with their own
// builder, details mapping and texts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "ksvrsdk/ksvrsdk.h"
#include "schema/framework/datum.h"
#include "schema/framework/import.h"
#include "schema/framework/resource.h"
#include "schema/framework/resource_data.h"
#include "schema/framework/set.h"

namespace kestovar {

// The provider-side record of one probe, built from the attributes for one operation.
struct probeResource {
  std::string Name;
  std::string Zone;
  std::string ID;  // the resource identifier; empty before create
  std::vector<std::string> Agents;
  std::string Interval;
  std::string PoolRecord;
  int64_t Threshold = 0;
  ksvrsdk::ProbeType Type;
  std::shared_ptr<ksvrsdk::ProbeDetailsDTO> Details;  // none: no details block

  ksvrsdk::ProbeKey Key() const;
  // The "A" record set of the owner name: probes always hang below it.
  ksvrsdk::RRSetKey RRSetKey() const;
  // The probe to send; its details are the same holder as the record's.
  ksvrsdk::ProbeInfoDTO ProbeInfoDTO() const;

  // %+v: {Name:app Zone:zone1. ID:… Agents:[a b] … Details:<raw details text>}
  std::string String() const;
  // %#v: kestovar.probeResource{Name:"app", …}
  std::string GoString() const;
};

// The attributes both probe types share: zone, name and pool_record (each replacing the probe),
// threshold and interval; each type adds its agents and its details block.
schema::SchemaMap probeAttributes();
// The shared attributes and the identifier; the type sets Agents, Type and Details.
probeResource probeResourceOf(const schema::ResourceData& d);
// The one details block `name` of the resource, none, or an error when there are more.
base::Result<std::optional<schema::Datum::Map>> detailsBlockOf(const schema::ResourceData& d,
                                                               const std::string& name);

// The `limit` block: name, warning, critical and fail, all required.
schema::Resource limitBlock();
// The `ping_probe` block: packets (default 3), packet_size (default 56) and a `limit` set.
schema::Resource schemaPingProbe();

// The string hash of the limit block's name alone, logged; the three numbers do not count.
int64_t hashLimits(const schema::Datum& element);
// One limit block per entry of the map, in a set hashed by hashLimits.
schema::Set makeSetFromLimits(const ksvrsdk::ProbeLimits& limits);
// The limits map of a `limit` set, in set order (so the first block of a name stays); present
// also when the set is empty.
ksvrsdk::ProbeLimits limitsOfSet(const schema::Set& set);

// Why `id` cannot address a probe as the last segment of its path (empty, ".", "..", or
// holding "/", "?" or "#"); empty when it can.
std::string probeIdentifierProblem(const std::string& id);

// The probe identifier that a create answer's "Location" names: the header itself when it is a
// single segment; the last segment of a path or URL that ends in the probe collection of `r`'s
// record set and one identifier; otherwise the header as it is, which probeIdentifierProblem
// then refuses.
std::string probeIDFromLocation(const std::string& location, const probeResource& r);

// The resource type that manages probes of `type` ("PING": "kestovar_probe_ping"); "" for none.
std::string probeTypeFor(const ksvrsdk::ProbeType& type);

// The identifier of a probe whose create may have been carried out without the service naming
// it (the answer was lost, or the probes could not be listed to find it). It holds "/", so it
// is never a probe's own identifier: the read and the delete look such a probe up among the
// record set's probes instead of addressing it.
extern const char kUnconfirmedProbeID[];

// The import of a probe resource type: "ZONE/NAME/PROBE_ID" filling `zone` and `name`, with
// the probe's identifier. A read writes the details block (`details_block`) only when the
// resource has one, so an import starts with one empty block for the read to fill: the
// imported probe then tracks the service's details.
schema::ImportForm probeImportForm(const std::string& details_block);

// What a probe resource type brings to the shared operations.
struct ProbeKind {
  std::string type_name;  // "kestovar_probe_ping"
  ksvrsdk::ProbeType type;
  std::function<base::Result<probeResource>(const schema::ResourceData&)> make;
  std::function<base::Status(const ksvrsdk::ProbeInfoDTO&, schema::ResourceData&)> populate;
};

// Create: list the record set's probes, POST the probe, take the identifier from the "Location"
// header, then read. When the header names no usable identifier, or the request failed with an
// unknown outcome, the new probe is looked up among the record set's probes: the one probe that
// was not there before and holds what was sent is taken (the create succeeds with a warning);
// otherwise the create fails and the probe is kept as kUnconfirmedProbeID.
base::Status probeCreate(schema::ResourceData& d, const schema::Meta& meta, const ProbeKind& kind);
// Read: a missing probe clears the identifier; a probe of another type is an error naming the
// type to use. An unconfirmed probe takes the identifier of the one new probe like it, if there
// is exactly one.
base::Status probeRead(schema::ResourceData& d, const schema::Meta& meta, const ProbeKind& kind);
// Update: PUT the whole probe, then read. Without a details block the details go back as the
// service holds them.
base::Status probeUpdate(schema::ResourceData& d, const schema::Meta& meta, const ProbeKind& kind);
// Delete: an unconfirmed probe deletes the one new probe like it; none is nothing to delete.
base::Status probeDelete(schema::ResourceData& d, const schema::Meta& meta, const ProbeKind& kind);

// The first step of every populate function: the identifier from the answer's "id" and the
// plain attributes pool_record, interval, agents (as given) and threshold. Fails, leaving the
// identifier as it is, when the answer's "id" cannot be an identifier.
base::Status writeProbeAttributes(const ksvrsdk::ProbeInfoDTO& p, schema::ResourceData& d,
                                  const schema::Datum& agents);
// The answer's details holder; an error naming the probe when the answer has none.
base::Result<const ksvrsdk::ProbeDetailsDTO*> detailsOf(const ksvrsdk::ProbeInfoDTO& p);
// "ProbeInfo.details could not be unmarshalled: %v, Details: %#v"
base::Error undecodableDetails(const base::Error& error, const ksvrsdk::ProbeDetailsDTO& details);
// %#v of a block's attribute map, for the "set failed" errors.
std::string goSyntaxBlock(const schema::Datum::Map& block);

}  // namespace kestovar
