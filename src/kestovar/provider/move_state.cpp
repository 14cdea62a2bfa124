/*
 * Converts the stored state of one record-set type into that of another in two steps. coreOf reads
 * the source into a RecordSetCore, a neutral form with a numeric TTL and plain text values, and
 * targetOf writes that form in the shape of the target type. Going through the neutral form means
 * a type needs one reader and one writer instead of code for each pair. moveTo joins the steps and
 * refuses sources of another provider and record types the target cannot hold.
 */
#include "kestovar/provider/move_state.h"

#include <fmt/format.h>

#include <charconv>
#include <string>
#include <vector>

namespace kestovar {

namespace {

using schema::MoveSource;
using schema::Type;
using schema::Value;

// RecordSetMoves pairs each of these with the three others, which gives 4 * 3 = 12 moves.
const char* const kRecordSetTypes[] = {"kestovar_record", "kestovar_tcpool", "kestovar_rdpool",
                                       "kestovar_dirpool"};

// The pools that are always an "A" record set.
bool holdsARecordsOnly(const std::string& type_name) {
  return type_name == "kestovar_tcpool" || type_name == "kestovar_rdpool";
}

// Whether the type's rdata is a set of blocks with a `host` rather than a set of texts.
bool hasRdataBlocks(const std::string& type_name) {
  return type_name == "kestovar_tcpool" || type_name == "kestovar_dirpool";
}

// What every record-set type holds.
struct RecordSetCore {
  // coreOf fills these five by position, so their order must stay id, zone, name, type, hostname.
  std::string id, zone, name, type, hostname;
  int64_t ttl = 0;
  std::vector<std::string> values;
};

// A missing attribute and one without a known value both give an empty text, so callers cannot
// tell them apart.
std::string text(const Value& object, const char* name) {
  const Value* v = object.Attribute(name);
  return v != nullptr && v->IsKnown() ? v->AsString() : std::string();
}

// A record keeps its TTL as decimal text, the pools as a number.
base::Result<int64_t> ttlOf(const MoveSource& source) {
  const Value* v = source.state.Attribute("ttl");
  if (v == nullptr || !v->IsKnown()) return base::Error("the stored state has no ttl");
  if (source.type_name != "kestovar_record") {
    auto n = v->AsNumber().AsInt64();
    // Reached when the number does not fit a 64-bit integer or has a fraction.
    if (!n) return base::Error("the stored ttl is not a whole number");
    return *n;
  }
  const std::string& t = v->AsString();
  int64_t n = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  // The whole text must be used up: "300" gives 300, but "300s" stops at the "s" and is refused,
  // as is a number too large for 64 bits.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) {
    return base::Error(fmt::format("the stored ttl \"{}\" is not a whole number", t));
  }
  return n;
}

base::Result<RecordSetCore> coreOf(const MoveSource& source) {
  if (!source.state.IsKnown()) return base::Error("the stored state is empty");
  RecordSetCore c{text(source.state, "id"), text(source.state, "zone"), text(source.state, "name"),
                  text(source.state, "type"), text(source.state, "hostname")};
  // These pools are given their record type here, so that a move to a type with a `type` attribute
  // can fill it in and the check in moveTo passes.
  if (holdsARecordsOnly(source.type_name)) c.type = "A";
  auto ttl = ttlOf(source);
  if (!ttl.ok()) return ttl.error();
  c.ttl = *ttl;
  const Value* rdata = source.state.Attribute("rdata");
  if (rdata != nullptr) {
    for (const auto& e : rdata->Elements()) {
      // Blocks are reduced to their host, so the other settings of a block do not reach the
      // target.
      c.values.push_back(hasRdataBlocks(source.type_name) ? text(e, "host") : e.AsString());
    }
  }
  return c;
}

base::Result<Value> targetOf(const RecordSetCore& c, const std::string& target_name,
                             const Type& target) {
  std::map<std::string, Value> attrs = {
      {"id", Value::String(c.id)},
      {"zone", Value::String(c.zone)},
      {"name", Value::String(c.name)},
      {"hostname", Value::String(c.hostname)},
  };
  // Mirrors ttlOf: 300 is written as "300" for a record and stays a number for a pool.
  if (target_name == "kestovar_record") {
    attrs["ttl"] = Value::String(std::to_string(c.ttl));
  } else {
    attrs["ttl"] = Value::Int(c.ttl);
  }
  // Set only where the target's schema has the attribute; the schema decides, not the type name.
  if (target.attributes().count("type") != 0) attrs["type"] = Value::String(c.type);
  // The element type is taken from the target's own schema, so each target must have an rdata
  // attribute; at() throws if it is absent.
  const Type& rdata = target.attributes().at("rdata").element();
  std::vector<Value> values;
  for (const auto& v : c.values) {
    values.push_back(hasRdataBlocks(target_name)
                         ? schema::ObjectOf(rdata, {{"host", Value::String(v)}})
                         : Value::String(v));
  }
  attrs["rdata"] = Value::Set(rdata, std::move(values));
  return schema::ObjectOf(target, std::move(attrs));
}

// The last part of a provider's source address: "registry.terraform.io/kestovar/kestovar"
// -> "kestovar".
std::string providerType(const std::string& address) {
  const size_t slash = address.rfind('/');
  return slash == std::string::npos ? address : address.substr(slash + 1);
}

schema::MoveFunc moveTo(const std::string& target_name) {
  return [target_name](const MoveSource& source, const Type& target) -> base::Result<Value> {
    // The comparison looks only at the last part of the address, so the same provider from another
    // registry host is accepted. A source that gives no address skips this test.
    if (!source.provider_address.empty() && providerType(source.provider_address) != "kestovar") {
      return base::Error(fmt::format(
          "{} belongs to the provider {}; only the record-set types of this provider move "
          "between each other.",
          source.type_name, source.provider_address));
    }
    auto core = coreOf(source);
    if (!core.ok()) return base::Error(fmt::format("{}.", core.error().message()));
    // A kestovar_dirpool of "AAAA" records cannot become a kestovar_rdpool and ends here, whereas
    // a kestovar_tcpool passes because coreOf has set its type to "A".
    if (holdsARecordsOnly(target_name) && core->type != "A") {
      return base::Error(fmt::format(
          "The record set {} holds \"{}\" records; a {} is an \"A\" record set. Move it to a "
          "kestovar_dirpool, or replace it.",
          core->hostname.empty() ? core->id : core->hostname, core->type, target_name));
    }
    return targetOf(*core, target_name, target);
  };
}

}  // namespace

schema::MoveMap RecordSetMoves() {
  schema::MoveMap moves;
  for (const char* source : kRecordSetTypes) {
    for (const char* target : kRecordSetTypes) {
      // One side is made a std::string so that the texts are compared and not the pointers.
      if (std::string(source) != target) moves[{source, target}] = moveTo(target);
    }
  }
  return moves;
}

}  // namespace kestovar
