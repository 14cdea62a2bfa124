/*
 * Turns resource attributes into record-set keys and bodies, and the service's answers back into
 * values a resource can store or refuse. Both lookups check the key before they call the client,
 * so a bad zone, type or name costs no request. What a lookup finds can then go through ofKind,
 * which compares the type derived from the profile with the type that asked. Absence is an empty
 * optional and failure an error throughout, and callers rely on that difference. The functions
 * keep no state of their own.
 */
#include "kestovar/records/common.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/gofmt.h"
#include "base/log.h"
#include "ksvrsdk/request_error.h"

namespace kestovar {

// The empty value is refused here with its own text; other values are left to ValidatePathPart.
base::Status checkKeyPart(std::string_view attribute, std::string_view value) {
  if (value.empty()) {
    return base::Error(
        fmt::format("invalid {} \"\": a request path part may not be empty", attribute));
  }
  return ksvrsdk::ValidatePathPart(attribute, value);
}

// Builds a new map on each call, so a pool type can add its attributes to the result without
// touching another type's. Zone and name force a new pool because they are part of the request
// key: an update under a changed key would address a different record set.
schema::SchemaMap poolAttributes() {
  using schema::ValueType;
  return {
      {"zone",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The zone that holds the pool, for example `example.com.`. Changing it "
                       "replaces the pool.",
        .validate = validateKeyPart()}},
      {"name",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The owner name of the pool's record set, relative to the zone or fully "
                       "qualified. Changing it replaces the pool.",
        .validate = validateKeyPart()}},
      {"ttl",
       {.type = ValueType::kInt,
        .optional = true,
        .default_value = 3600,
        .description = "The time to live of the record set in seconds."}},
      {kAllowOverwrite, allowOverwriteAttribute()},
      {"hostname",
       {.type = ValueType::kString,
        .computed = true,
        .description = "The fully qualified name of the pool's record set."}},
  };
}

// The default of false is the value keepAllowOverwrite stores; the two must stay equal, or an
// object whose configuration leaves the attribute out would plan a change after an import.
schema::Schema allowOverwriteAttribute() {
  return {.type = schema::ValueType::kBool,
          .optional = true,
          .default_value = false,
          .description =
              "Whether the create may replace a record set of the same kind that already exists "
              "at this name and type (one replacing request, with a warning naming what it "
              "held). Without it such a create fails and names the ways to manage the record set "
              "here: import it, or set this. A record set of another kind (a pool for "
              "`kestovar_record`, a plain record set or another pool for a pool type) is never "
              "replaced. Used only when the resource is created."};
}

// Nil has to be tested before AsBool and ends the call without a write. A true is kept as it is; a
// false is written back, which makes an unset value explicit and leaves an explicit false
// unchanged.
base::Status keepAllowOverwrite(schema::ResourceData& d) {
  const schema::Datum allowed = d.Get(kAllowOverwrite);
  if (allowed.IsNil() || allowed.AsBool()) return base::Ok();
  return d.Set(kAllowOverwrite, false);
}

// The kind is checked before AsString is called, so a value of another kind gives a validation
// error. Failures go into the second list of the Validation; the first stays empty.
schema::ValidateFunc validateKeyPart() {
  return [](const schema::Datum& v, const std::string& key) {
    if (v.kind() != schema::Datum::Kind::kString) {
      return schema::Validation{{}, {fmt::format("expected type of {} to be string", key)}};
    }
    if (auto st = checkKeyPart(key, v.AsString()); !st.ok()) {
      return schema::Validation{{}, {st.error().message()}};
    }
    return schema::Validation{};
  };
}

// Stops at the first part that fails, in the order zone, type, name, so a key with several bad
// parts reports one of them.
base::Status checkRecordSetKey(const ksvrsdk::RRSetKey& key) {
  for (const auto& [attribute, value] :
       {std::pair<const char*, const std::string&>{"zone", key.Zone},
        {"type", key.Type},
        {"name", key.Name}}) {
    if (auto st = checkKeyPart(attribute, value); !st.ok()) return st;
  }
  return base::Ok();
}

ksvrsdk::RRSetKey rRSetResource::RRSetKey() const {
  return ksvrsdk::RRSetKey{Zone, RRType, OwnerName};
}

// The body leaves out Zone, which reaches the service through RRSetKey(); a create or update
// therefore needs both values from the same record.
ksvrsdk::RRSet rRSetResource::RRSet() const {
  ksvrsdk::RRSet r;
  r.OwnerName = OwnerName;
  r.RRType = RRType;
  r.TTL = TTL;
  r.RData = RData;
  r.Profile = Profile;
  return r;
}

// recordSetImportForm builds its identifiers through this method too, so a change of the format
// affects created and imported objects alike: "app" in "zone1." is "app.zone1.".
std::string rRSetResource::ID() const { return fmt::format("{}.{}", OwnerName, Zone); }

// Absent RData prints like an empty list, and a profile that is not an object prints as "map[]".
// GoString hands the optional on whole instead.
std::string rRSetResource::String() const {
  return fmt::format("{{OwnerName:{} RRType:{} RData:{} TTL:{} Profile:{} Zone:{}}}", OwnerName,
                     RRType, base::GoList(RData.value_or(std::vector<std::string>{})), TTL,
                     Profile.is_object() ? base::GoJSON(Profile) : std::string("map[]"), Zone);
}

std::string rRSetResource::GoString() const {
  return fmt::format(
      "kestovar.rRSetResource{{OwnerName:{}, RRType:{}, RData:{}, TTL:{}, Profile:{}, Zone:{}}}",
      base::GoQuote(OwnerName), base::GoQuote(RRType), base::GoSyntaxList(RData), TTL,
      base::GoSyntaxJSONObject(Profile), base::GoQuote(Zone));
}

std::string GoStringRRSet(const ksvrsdk::RRSet& rrset) {
  return fmt::format("ksvrsdk.RRSet{{OwnerName:{}, RRType:{}, TTL:{}, RData:{}, Profile:{}}}",
                     base::GoQuote(rrset.OwnerName), base::GoQuote(rrset.RRType), rrset.TTL,
                     base::GoSyntaxList(rrset.RData), base::GoSyntaxJSONObject(rrset.Profile));
}

// A block without "host" contributes an empty string rather than being skipped, so the result has
// one entry per block and index i still belongs to block i.
std::vector<std::string> unzipRdataHosts(const schema::Datum::List& blocks) {
  std::vector<std::string> hosts;
  hosts.reserve(blocks.size());
  for (const auto& block : blocks) {
    const auto& m = block.AsMap();
    auto it = m.find("host");
    hosts.push_back(it == m.end() ? std::string() : it->second.AsString());
  }
  return hosts;
}

schema::Set makeSetFromStrings(const std::vector<std::string>& items) {
  return schema::NewStringSet(items);
}

// The empty set maps to an absent value, so a caller that stores the result in RData leaves the
// field unset instead of sending an empty list.
std::optional<std::vector<std::string>> stringsOfSet(const schema::Set& set) {
  if (set.Len() == 0) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& e : set.List()) out.push_back(e.AsString());
  return out;
}

int64_t intOf(const schema::Datum::Map& block, const std::string& name) {
  auto it = block.find(name);
  return it == block.end() ? 0 : it->second.AsInt();
}

// The text "\"v=1\"" with its quotes decodes to v=1, while v=1 without quotes fails to parse and
// 42 parses but is refused as a number.
base::Result<std::string> decodeTXTEntry(const std::string& entry) {
  nlohmann::json v;
  try {
    // The parser reports bad input by throwing; the catch turns that into an error result, since
    // callers test ok() and expect no exception.
    v = nlohmann::json::parse(entry);
  } catch (const nlohmann::json::exception& e) {
    return base::Error(e.what());
  }
  // Null is settled before the string test, which would otherwise refuse it.
  if (v.is_null()) return std::string();
  if (!v.is_string()) {
    return base::Error("json: cannot unmarshal " + std::string(v.type_name()) +
                       " into Go value of type string");
  }
  return v.get<std::string>();
}

// With zone "zone1.", the owner "app" gives "app.zone1.", "app.zone1." stays as it is and "" gives
// "zone1.". The empty test must come first because back() on an empty string is undefined.
std::string hostnameOf(const std::string& owner_name, const std::string& zone) {
  if (owner_name.empty()) return zone;
  if (owner_name.back() == '.') return owner_name;
  return fmt::format("{}.{}", owner_name, zone);
}

// Has three outcomes that callers must keep apart: a record set, an empty optional for one that is
// gone, and an error when the state is unknown.
base::Result<std::optional<ksvrsdk::RRSet>> readRecordSet(const ksvrsdk::Client& client,
                                                          const ksvrsdk::RRSetKey& key,
                                                          const std::string& error_prefix,
                                                          bool from_snapshot) {
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix(error_prefix);
  auto listing = from_snapshot ? client.RRSets.SelectForRead(key) : client.RRSets.Select(key);
  if (!listing.status.ok()) {
    // Not-found is the one failure that counts as absence; turning others into an empty optional
    // would make an outage look like a deletion.
    if (ksvrsdk::IsNotFound(listing.status.error())) return std::optional<ksvrsdk::RRSet>();
    return listing.status.error().WithPrefix(error_prefix);
  }
  // A successful answer with no items does not prove the record set is gone, so it is an error;
  // this check also guards the front() below.
  if (listing.items.empty()) {
    return base::Error(error_prefix + "the service listed no record set for " + key.URI());
  }
  return std::optional<ksvrsdk::RRSet>(std::move(listing.items.front()));
}

namespace {

// What a record set managed by `type_name` is, for the kind errors.
std::string kindText(const std::string& type_name) {
  if (type_name == "kestovar_record") return "a plain record set without a pool profile";
  if (type_name == "kestovar_tcpool") return "a traffic-controller pool";
  if (type_name == "kestovar_rdpool") return "a resource-distribution pool";
  if (type_name == "kestovar_dirpool") return "a directional pool";
  // An empty type name ends here too, but ofKind replaces this text with one that quotes the
  // profile's context.
  return "a pool";
}

}  // namespace

// A null profile is settled before GetContext, because a context that cannot be read means a
// profile no type here manages, not a plain record set. Both that case and an unknown context give
// "".
std::string resourceTypeOf(const ksvrsdk::RRSet& rrset) {
  if (rrset.Profile.is_null()) return "kestovar_record";
  auto context = ksvrsdk::GetContext(rrset.Profile);
  if (!context.ok()) return "";
  if (*context == ksvrsdk::ProfileSchemaTCPool) return "kestovar_tcpool";
  if (*context == ksvrsdk::ProfileSchemaRDPool) return "kestovar_rdpool";
  if (*context == ksvrsdk::ProfileSchemaDirPool) return "kestovar_dirpool";
  return "";
}

// The checks in record_set_change.cpp pass an empty prefix here, so their errors carry no text of
// this level.
base::Result<std::optional<ksvrsdk::RRSet>> surveyRecordSet(const ksvrsdk::Client& client,
                                                            const ksvrsdk::RRSetKey& key,
                                                            const std::string& error_prefix) {
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix(error_prefix);
  auto found = client.RRSets.SurveyBeforeChange(key);
  if (!found.ok()) return found.error().WithPrefix(error_prefix);
  return found;
}

base::Result<std::optional<ksvrsdk::RRSet>> readRecordSetOf(const ksvrsdk::Client& client,
                                                            const ksvrsdk::RRSetKey& key,
                                                            const std::string& error_prefix,
                                                            const std::string& type_name,
                                                            bool from_snapshot) {
  return ofKind(readRecordSet(client, key, error_prefix, from_snapshot), key, type_name);
}

base::Result<std::optional<ksvrsdk::RRSet>> ofKind(
    base::Result<std::optional<ksvrsdk::RRSet>> found, const ksvrsdk::RRSetKey& key,
    const std::string& type_name) {
  // Errors and absence pass through untouched, which lets a lookup's result be handed in directly
  // without a check in between.
  if (!found.ok() || !found->has_value()) return found;
  const std::string actual = resourceTypeOf(**found);
  if (actual == type_name) return found;
  std::string what = kindText(actual);
  // With no managing type to suggest, the message quotes the context instead, or says "missing"
  // when it cannot be read, and the closing hint is left out.
  if (actual.empty()) {
    auto context = ksvrsdk::GetContext((*found)->Profile);
    what = fmt::format(
        "a pool whose profile \"@context\" is {}, which no resource type of this "
        "provider manages",
        context.ok() ? base::GoQuote(*context) : std::string("missing"));
  }
  // A traffic-controller pool read for kestovar_record gives "... is a traffic-controller pool,
  // not a plain record set without a pool profile as kestovar_record manages; manage it as
  // kestovar_tcpool".
  return base::Error(fmt::format("the record set {} is {}, not {} as {} manages{}", key.URI(), what,
                                 kindText(type_name), type_name,
                                 actual.empty() ? "" : "; manage it as " + actual));
}

// The id function depends on the order of `parts`: index 0 is the zone and index 1 the name, so
// "zone1./app" gives "app.zone1.". A TYPE part fills its attribute but does not enter the
// identifier.
schema::ImportForm recordSetImportForm(bool with_type) {
  schema::ImportForm form{.parts = {{"ZONE", "zone"}, {"NAME", "name"}}};
  if (with_type) form.parts.push_back({"TYPE", "type"});
  form.id = [](const std::vector<std::string>& parts) {
    return rRSetResource{.OwnerName = parts[1], .Zone = parts[0]}.ID();
  };
  return form;
}

// On success the pointer is not null, so callers can use it without another test.
base::Result<ksvrsdk::Client*> clientOf(const schema::Meta& meta) {
  auto* client = schema::MetaAs<ksvrsdk::Client>(meta);
  if (client == nullptr) return base::Error("the provider has no configured Kestovar client");
  return client;
}

}  // namespace kestovar
