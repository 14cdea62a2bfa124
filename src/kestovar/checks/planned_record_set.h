// The record set a resource's planned or prior object stands for, in the forms DNS compares: the
// key of checks across resources (zone_guard.h, cross_checks.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "schema/host/value.h"

namespace kestovar {

struct PlannedRecordSet {
  std::string type_name;  // the resource type
  // As the configuration writes them; `type` empty for the pools that are always "A".
  std::string zone;
  std::string name;
  std::string type;
  // As DNS compares them: the zone and the owner name folded and fully qualified (no trailing
  // dot), the record type in upper case.
  std::string zone_key;
  std::string owner;
  std::string rrtype;
  // The known record data: each string, or the `host` of each block.
  std::vector<std::string> rdata;
  // The targets of its MX, SRV or NS records (TargetsOf).
  std::vector<std::string> targets;

  // The same record set: zone, owner name and type equal as DNS compares them.
  bool SameKey(const PlannedRecordSet& other) const;
  // The resource, as its configuration writes it: kestovar_record (zone "example.com.", name
  // "www", type "A").
  std::string Describe() const;
  // The owner name with its trailing dot: "www.example.com.".
  std::string Hostname() const;
  // RecordSetKeyText of its key.
  std::string KeyText() const;
};

// The key of a record set as DNS compares it: "<zone> <owner> <type>".
std::string RecordSetKeyText(const std::string& zone_key, const std::string& owner,
                             const std::string& rrtype);

// The targets of MX, SRV and NS record data, folded and fully qualified in `zone`; none for
// other types, for data that does not parse and for the root (a null MX).
std::vector<std::string> TargetsOf(const std::string& rrtype, const std::vector<std::string>& rdata,
                                   const std::string& zone);

// The record set of `object`, an object of `type_name`; none when the type manages no record set
// or a part of the key is not known.
std::optional<PlannedRecordSet> PlannedRecordSetOf(const std::string& type_name,
                                                   const schema::Value& object);

}  // namespace kestovar
