/*
 * Declares the kestovar_dirpool resource and carries it between the schema's data and the
 * service's record sets. Outward, makeDirpoolRRSetResource turns the configured blocks into a
 * record set whose profile holds one info per `rdata` block; inward, populateResourceFromDirpool
 * parses the profile and pairs its infos with the hosts again. Create and Update end in Read,
 * which refreshes the data from the service's answer. Hosts and infos are tied only by position,
 * and the sets must be rebuilt with the hash functions that the schema names.
 */
#include "kestovar/resource_kestovar_dirpool.h"

#include <fmt/format.h>

#include <utility>

#include "base/log.h"
#include "kestovar/attribute_map.h"
#include "kestovar/dirpool_format.h"
#include "kestovar/resource_kestovar_tcpool.h"
#include "schema/string_hash.h"

namespace kestovar {

namespace {

using schema::Datum;
using schema::ValueType;

constexpr size_t kMaxDescription = 255;

// All four fields are optional, so a block can hold `start` with `end`, or `cidr`, or `address`.
// Fields left out still keep their place in the text that hashIPInfoIPs hashes.
schema::Resource addressBlock() {
  schema::Resource block;
  block.schema = {
      {"start", {.type = ValueType::kString, .optional = true}},
      {"end", {.type = ValueType::kString, .optional = true}},
      {"cidr", {.type = ValueType::kString, .optional = true}},
      {"address", {.type = ValueType::kString, .optional = true}},
  };
  return block;
}

schema::Resource geoBlock() {
  schema::Resource block;
  block.schema = {
      {"name", {.type = ValueType::kString, .optional = true}},
      {"is_account_level", {.type = ValueType::kBool, .optional = true, .default_value = false}},
      {"codes",
       {.type = ValueType::kSet,
        .optional = true,
        .elem = schema::ElemOf(ValueType::kString),
        .set = schema::HashStringElement}},
  };
  return block;
}

schema::Resource ipBlock() {
  schema::Resource block;
  block.schema = {
      {"name", {.type = ValueType::kString, .optional = true}},
      {"is_account_level", {.type = ValueType::kBool, .optional = true, .default_value = false}},
      {"ips",
       {.type = ValueType::kSet,
        .optional = true,
        .elem = schema::ElemOf(addressBlock()),
        .set = hashIPInfoIPs}},
  };
  return block;
}

// The attributes an `rdata` block shares with the `no_response` block.
schema::SchemaMap groupsSchema() {
  // `geo_info` and `ip_info` are lists without a limit in the schema; makeDirpoolRdataInfo takes
  // at most one block of each and fails with more.
  return {
      {"all_non_configured", {.type = ValueType::kBool, .optional = true, .default_value = false}},
      {"geo_info",
       {.type = ValueType::kList, .optional = true, .elem = schema::ElemOf(geoBlock())}},
      {"ip_info", {.type = ValueType::kList, .optional = true, .elem = schema::ElemOf(ipBlock())}},
  };
}

schema::Resource rdataBlock() {
  schema::Resource block;
  block.schema = groupsSchema();
  block.schema.emplace("host", schema::Schema{.type = ValueType::kString, .required = true});
  return block;
}

schema::Resource noResponseBlock() {
  schema::Resource block;
  block.schema = groupsSchema();
  return block;
}

schema::Validation validateDescription(const Datum& value, const std::string&) {
  if (value.AsString().size() <= kMaxDescription) return {};
  return {{}, {"'description' too long, must be less than 255 characters"}};
}

schema::Validation validateConflictResolve(const Datum& value, const std::string&) {
  // An exact match, letter case included: "geo" is refused.
  if (value.AsString() == "GEO" || value.AsString() == "IP") return {};
  return {{}, {"only 'GEO', and 'IP' are supported values for 'conflict_resolve'"}};
}

// The elements of a set or a list attribute; none for other kinds.
std::vector<Datum> elementsOf(const Datum& value) {
  // Lets callers walk `codes` and `ips`, which are sets, and `geo_info` and `ip_info`, which are
  // lists, in the same way.
  if (value.kind() == Datum::Kind::kSet) return value.AsSet().List();
  return value.AsList();
}

const Datum& attributeOf(const Datum::Map& block, const std::string& name) {
  // Static, because a reference to it is returned; a local value would be gone when the caller
  // reads it.
  static const Datum kNil;
  auto it = block.find(name);
  return it == block.end() ? kNil : it->second;
}

// The wording, spelling included, is the provider's fixed text that users match on.
base::Error tooManyBlocks(const std::string& name, size_t count) {
  return base::Error(fmt::format("{}: only 0 or 1 blocks alowed, got: {}", name, count));
}

std::string textOf(const Datum::Map& block, const std::string& name) {
  return attributeOf(block, name).AsString();
}

}  // namespace

schema::Resource resourceKestovarDirpool() {
  schema::Resource r;
  // A change of zone, name or type replaces the resource, so an update in place keeps the key it
  // was created under. `hostname` is computed: Read fills it from the owner name and the zone.
  r.schema = {
      {"zone", {.type = ValueType::kString, .required = true, .force_new = true}},
      {"name", {.type = ValueType::kString, .required = true, .force_new = true}},
      {"type", {.type = ValueType::kString, .required = true, .force_new = true}},
      {"description",
       {.type = ValueType::kString, .required = true, .validate = validateDescription}},
      {"rdata",
       {.type = ValueType::kSet,
        .required = true,
        .elem = schema::ElemOf(rdataBlock()),
        .set = hashRdatas}},
      {"ttl", {.type = ValueType::kInt, .optional = true, .default_value = 3600}},
      {"conflict_resolve",
       {.type = ValueType::kString,
        .optional = true,
        .default_value = "GEO",
        .validate = validateConflictResolve}},
      {"no_response",
       {.type = ValueType::kList, .optional = true, .elem = schema::ElemOf(noResponseBlock())}},
      {"hostname", {.type = ValueType::kString, .computed = true}},
  };
  r.create = resourceKestovarDirpoolCreate;
  r.read = resourceKestovarDirpoolRead;
  r.update = resourceKestovarDirpoolUpdate;
  r.destroy = resourceKestovarDirpoolDelete;
  return r;
}

int64_t hashIPInfoIPs(const Datum& block) {
  const auto& m = block.AsMap();
  const std::string text = fmt::format("{}-{}-{}-{}", textOf(m, "start"), textOf(m, "end"),
                                       textOf(m, "cidr"), textOf(m, "address"));
  int64_t hash = schema::HashString(text);
  base::Logf("[DEBUG] hashIPInfoIPs(): {} -> {}", text, hash);
  return hash;
}

base::Status makeGeoInfo(const Datum::Map& block, ksvrsdk::GeoInfo* info) {
  if (auto st = mapDecode(block, info); !st.ok()) return st;
  // Gives `Codes` an empty list rather than nothing when the block has no codes. This comes after
  // mapDecode, because emplace discards any earlier content.
  info->Codes.emplace();
  for (const auto& code : elementsOf(attributeOf(block, "codes"))) {
    info->Codes->push_back(code.AsString());
  }
  return base::Ok();
}

base::Status makeIPInfo(const Datum::Map& block, ksvrsdk::IPInfo* info) {
  if (auto st = mapDecode(block, info); !st.ok()) return st;
  info->Ips.emplace();
  for (const auto& element : elementsOf(attributeOf(block, "ips"))) {
    ksvrsdk::IPAddrDTO address;
    // The first address that does not decode ends the conversion and leaves `info` partly filled;
    // the caller prints that part in its error.
    if (auto st = mapDecode(element.AsMap(), &address); !st.ok()) return st;
    info->Ips->push_back(std::move(address));
  }
  return base::Ok();
}

base::Result<ksvrsdk::DPRDataInfo> makeDirpoolRdataInfo(const Datum::Map& block) {
  ksvrsdk::DPRDataInfo out;
  out.AllNonConfigured = attributeOf(block, "all_non_configured").AsBool();

  const auto ips = elementsOf(attributeOf(block, "ip_info"));
  if (ips.size() > 1) return tooManyBlocks("ip_info", ips.size());
  // Without a block the member of `out` stays unset, which mapFromIPInfos turns back into an empty
  // list; `geo_info` below works alike.
  if (ips.size() == 1) {
    ksvrsdk::IPInfo info;
    if (auto st = makeIPInfo(ips[0].AsMap(), &info); !st.ok()) {
      return base::Error(fmt::format("{} ip_info: {}", st.error().message(), GoSyntaxIPInfo(info)));
    }
    out.IPInfo = std::move(info);
  }

  const auto geos = elementsOf(attributeOf(block, "geo_info"));
  if (geos.size() > 1) return tooManyBlocks("geo_info", geos.size());
  if (geos.size() == 1) {
    ksvrsdk::GeoInfo info;
    if (auto st = makeGeoInfo(geos[0].AsMap(), &info); !st.ok()) {
      return base::Error(fmt::format("{} geo_info: {} GeoInfo: {}", st.error().message(),
                                     GoSyntaxDatum(geos[0]), GoSyntaxGeoInfo(info)));
    }
    out.GeoInfo = std::move(info);
  }
  return out;
}

base::Result<std::vector<ksvrsdk::DPRDataInfo>> makeDirpoolRdataInfos(const Datum::List& rdata) {
  std::vector<ksvrsdk::DPRDataInfo> infos;
  infos.reserve(rdata.size());
  for (const auto& element : rdata) {
    auto info = makeDirpoolRdataInfo(element.AsMap());
    // One bad block fails the whole conversion. Skipping it instead would shift the infos after it
    // to the wrong hosts.
    if (!info.ok()) return info.error();
    infos.push_back(std::move(*info));
  }
  return infos;
}

base::Result<rRSetResource> makeDirpoolRRSetResource(const schema::ResourceData& d) {
  // Taken once and used for both the hosts and the infos: entry i of RData and entry i of
  // RDataInfo must come from the same block, as the infos are filled without a host.
  const Datum::List rdata = d.GetSet("rdata").List();

  rRSetResource r;
  r.OwnerName = d.GetString("name");
  r.RRType = d.GetString("type");
  r.Zone = d.GetString("zone");
  r.TTL = d.GetInt("ttl");
  r.RData = unzipRdataHosts(rdata);

  ksvrsdk::DirPoolProfile profile;
  profile.Context = std::string(ksvrsdk::ProfileSchemaDirPool);
  profile.Description = d.GetString("description");
  profile.ConflictResolve = d.GetString("conflict_resolve");

  auto infos = makeDirpoolRdataInfos(rdata);
  if (!infos.ok()) return infos.error();
  profile.RDataInfo = std::move(*infos);

  const Datum::List no_response = d.GetList("no_response");
  if (no_response.size() > 1) return tooManyBlocks("no_response", no_response.size());
  if (no_response.size() == 1) {
    auto info = makeDirpoolRdataInfo(no_response[0].AsMap());
    if (!info.ok()) return info.error();
    profile.NoResponse = std::move(*info);
  }

  // Comes after every field of `profile` is filled, `NoResponse` included, since the raw form is
  // made from them.
  r.Profile = profile.RawProfile();
  return r;
}

schema::Set makeSetFromIPAddrDTOs(const std::vector<ksvrsdk::IPAddrDTO>& ips) {
  // Must be the hash the schema names for `ips`: with another, the same address would have one
  // identity in the configuration and a different one in the state.
  schema::Set set(hashIPInfoIPs);
  for (const auto& address : ips) set.Add(Datum(mapEncode(address)));
  return set;
}

Datum::List mapFromIPInfos(const std::optional<ksvrsdk::IPInfo>& info) {
  if (!info) return {};
  return {Datum::Map{
      {"name", info->Name},
      {"is_account_level", info->IsAccountLevel},
      {"ips", makeSetFromIPAddrDTOs(info->Ips.value_or(std::vector<ksvrsdk::IPAddrDTO>{}))},
  }};
}

Datum::List mapFromGeoInfos(const std::optional<ksvrsdk::GeoInfo>& info) {
  if (!info) return {};
  Datum::Map block = mapEncode(*info);
  // The codes go in as a set, as the schema declares them; missing codes give an empty set.
  block.emplace("codes", makeSetFromStrings(info->Codes.value_or(std::vector<std::string>{})));
  return {Datum(std::move(block))};
}

base::Result<Datum::List> zipDirpoolRData(const std::vector<std::string>& rdata,
                                          const std::vector<ksvrsdk::DPRDataInfo>& infos) {
  // Without this check rdata[i] below would read past the end. Fewer infos are accepted: 3 hosts
  // and 2 infos give 2 blocks, made from the first two hosts.
  if (infos.size() > rdata.size()) {
    return base::Error(
        fmt::format("RRSet.profile.rdataInfo has {} elements but the record set has only {} rdata",
                    infos.size(), rdata.size()));
  }
  Datum::List out;
  out.reserve(infos.size());
  for (size_t i = 0; i < infos.size(); ++i) {
    out.push_back(Datum::Map{
        {"host", rdata[i]},
        {"all_non_configured", infos[i].AllNonConfigured},
        {"ip_info", mapFromIPInfos(infos[i].IPInfo)},
        {"geo_info", mapFromGeoInfos(infos[i].GeoInfo)},
    });
  }
  return out;
}

base::Result<schema::Set> makeSetFromDirpoolRdata(const std::vector<std::string>& rdata,
                                                  const std::vector<ksvrsdk::DPRDataInfo>& infos) {
  auto maps = zipDirpoolRData(rdata, infos);
  if (!maps.ok()) return maps.error();
  return schema::NewSet(hashRdatas, *maps);
}

base::Status populateResourceFromDirpool(schema::ResourceData& d, const ksvrsdk::RRSet& r) {
  const std::string zone = d.GetString("zone");
  (void)d.Set("ttl", r.TTL);
  (void)d.Set("hostname", hostnameOf(r.OwnerName, zone));

  // A record set without a profile is an error, not an absent resource. `ttl` and `hostname` are
  // already set by then, the pool's own attributes are not.
  if (r.Profile.is_null()) {
    return base::Error("RRSet.profile missing: invalid DirPool schema in: " + GoStringRRSet(r));
  }
  auto profile = ksvrsdk::GetDirPoolProfile(r.Profile);
  if (!profile.ok()) {
    return base::Error("RRSet.profile could not be unmarshalled: " + profile.error().message() +
                       "\n");
  }

  (void)d.Set("description", profile->Description);
  (void)d.Set("conflict_resolve",
              profile->ConflictResolve.empty() ? std::string("GEO") : profile->ConflictResolve);

  // Missing rdata counts as an empty list, which passes only when the profile has no infos either.
  auto rdata =
      makeSetFromDirpoolRdata(r.RData.value_or(std::vector<std::string>{}), profile->RDataInfo);
  if (!rdata.ok()) return rdata.error();
  if (auto st = d.Set("rdata", *rdata); !st.ok()) {
    return base::Error(fmt::format("rdata set failed: {}, from {}", st.error().message(),
                                   GoSyntaxDatum(Datum(*rdata))));
  }
  return base::Ok();
}

base::Status resourceKestovarDirpoolCreate(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = makeDirpoolRRSetResource(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_dirpool create: {}", r->GoString());

  auto created = (*client)->RRSets.Create(r->RRSetKey(), r->RRSet());
  if (!created.ok()) {
    return created.error().WithPrefix(
        fmt::format("create failed: {} [[[[ {} ]]]] -> ", r->GoString(), JSONText(*r)));
  }

  // The id is set only once the service has accepted the record set; a failed create returns above
  // and leaves it untouched.
  d.SetId(r->ID());
  base::Logf("[INFO] kestovar_dirpool.id: {}", d.Id());
  return resourceKestovarDirpoolRead(d, meta);
}

base::Status resourceKestovarDirpoolRead(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  // Only the key is needed here, but it is taken from the whole converted resource, so a block
  // that does not convert fails the read before the service is asked.
  auto r = makeDirpoolRRSetResource(d);
  if (!r.ok()) return r.error();

  auto found = readRecordSet(**client, r->RRSetKey(), "resource not found: ");
  if (!found.ok()) return found.error();
  // Two levels: an error means the lookup failed, an empty result that the record set does not
  // exist. The latter empties the id, which marks the resource as gone, and succeeds.
  if (!found->has_value()) {
    d.SetId("");
    return base::Ok();
  }
  return populateResourceFromDirpool(d, **found);
}

base::Status resourceKestovarDirpoolUpdate(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = makeDirpoolRRSetResource(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_dirpool update: {}", r->String());

  // Sends the record set built from all of `d`; nothing here works out which attributes changed.
  auto updated = (*client)->RRSets.Update(r->RRSetKey(), r->RRSet());
  if (!updated.ok()) return updated.error().WithPrefix("resource update failed: ");
  return resourceKestovarDirpoolRead(d, meta);
}

base::Status resourceKestovarDirpoolDelete(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = makeDirpoolRRSetResource(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_dirpool delete: {}", r->String());

  // Only the key is sent; the rest of `r` serves the log line above.
  auto deleted = (*client)->RRSets.Delete(r->RRSetKey());
  if (!deleted.ok()) return deleted.error().WithPrefix("resource delete failed: ");
  return base::Ok();
}

}  // namespace kestovar
