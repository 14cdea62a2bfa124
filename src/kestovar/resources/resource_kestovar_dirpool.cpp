/*
 * Manages directional pools, record sets whose profile says which geo or IP group of requesters
 * gets which record. On the way out makeDirpoolRRSetResource turns the attributes into a record
 * set, splitting the rdata blocks into a list of hosts and a parallel list of profile entries. On
 * the way back populateResourceFromDirpool joins the two lists by position into blocks again.
 * `no_response` is handled apart from the rest: refreshNoResponse rewrites it only when it is
 * configured and differs, and an import fills it in beforehand. Create, update and delete build
 * the record set and leave the request to shared runners.
 */
#include "kestovar/resources/resource_kestovar_dirpool.h"

#include <fmt/format.h>

#include <utility>

#include "base/log.h"
#include "kestovar/change/record_set_change.h"
#include "kestovar/checks/config_checks.h"
#include "kestovar/records/attribute_map.h"
#include "kestovar/records/dirpool_format.h"
#include "kestovar/records/dns_forms.h"
#include "kestovar/resources/resource_kestovar_tcpool.h"
#include "schema/framework/string_hash.h"

namespace kestovar {

namespace {

using schema::Datum;
using schema::ValueType;

// Counted in bytes, since the check uses std::string::size. A character that takes two bytes in
// UTF-8 counts twice, so 127 of them fit (254 bytes) and 128 do not (256 bytes).
constexpr size_t kMaxDescription = 255;

// hashIPInfoIPs reads exactly these four names. A field added here must be added to its text as
// well, or two blocks that differ only in that field would share a hash.
schema::Resource addressBlock() {
  schema::Resource block;
  block.description = "One range, CIDR block or single address of the group.";
  block.schema = {
      {"start",
       {.type = ValueType::kString,
        .optional = true,
        .description = "The first address of a range (with `end`)."}},
      {"end",
       {.type = ValueType::kString,
        .optional = true,
        .description = "The last address of a range (with `start`)."}},
      {"cidr",
       {.type = ValueType::kString,
        .optional = true,
        .description = "A network in CIDR notation, for example `203.0.113.0/24`."}},
      {"address",
       {.type = ValueType::kString, .optional = true, .description = "A single address."}},
  };
  return block;
}

schema::Resource geoBlock() {
  schema::Resource block;
  block.description = "A geo group: requesters picked by their region.";
  block.schema = {
      {"name", {.type = ValueType::kString, .optional = true, .description = "The group's name."}},
      {"is_account_level",
       {.type = ValueType::kBool,
        .optional = true,
        .default_value = false,
        .description = "Whether the group is one of the account's own geo groups."}},
      {"codes",
       {.type = ValueType::kSet,
        .optional = true,
        .description = "The region codes of the group, for example `DE` or `FR`. The service's own "
                       "codes, passed on as written and not checked by the provider.",
        .elem = schema::ElemOf(ValueType::kString),
        .set = schema::HashStringElement}},
  };
  return block;
}

// `ips` uses hashIPInfoIPs, the function makeSetFromIPAddrDTOs also builds its set with, so
// configured addresses and those read from the service are hashed alike.
schema::Resource ipBlock() {
  schema::Resource block;
  block.description = "An IP group: requesters picked by their address.";
  block.schema = {
      {"name", {.type = ValueType::kString, .optional = true, .description = "The group's name."}},
      {"is_account_level",
       {.type = ValueType::kBool,
        .optional = true,
        .default_value = false,
        .description = "Whether the group is one of the account's own IP groups."}},
      {"ips",
       {.type = ValueType::kSet,
        .optional = true,
        .description = "The group's addresses, one block per range, CIDR block or address.",
        .elem = schema::ElemOf(addressBlock()),
        .set = hashIPInfoIPs}},
  };
  return block;
}

// The attributes an `rdata` block shares with the `no_response` block.
schema::SchemaMap groupsSchema() {
  // The schema states the limit of one `geo_info` and one `ip_info` block only in its
  // descriptions; makeDirpoolRdataInfo is what enforces it.
  return {
      {"all_non_configured",
       {.type = ValueType::kBool,
        .optional = true,
        .default_value = false,
        .description = "Whether this applies to every requester that no group of the pool "
                       "names."}},
      {"geo_info",
       {.type = ValueType::kList,
        .optional = true,
        .description = "At most one block: the geo group.",
        .elem = schema::ElemOf(geoBlock())}},
      {"ip_info",
       {.type = ValueType::kList,
        .optional = true,
        .description = "At most one block: the IP group.",
        .elem = schema::ElemOf(ipBlock())}},
  };
}

schema::Resource dirpoolRdataBlock() {
  schema::Resource block;
  block.description = "One record of the pool and the requesters it is served to.";
  block.schema = groupsSchema();
  // `host` is added here and not in groupsSchema, because a `no_response` block stands for no
  // record. makeDirpoolRdataInfo does not read it; makeDirpoolRRSetResource collects the hosts
  // separately through unzipRdataHosts.
  block.schema.emplace("host", schema::Schema{.type = ValueType::kString,
                                              .required = true,
                                              .description = "The record's value, for example "
                                                             "an address. It identifies the "
                                                             "block."});
  return block;
}

schema::Resource noResponseBlock() {
  schema::Resource block;
  block.description = "The requesters for which the pool gives no answer.";
  block.schema = groupsSchema();
  return block;
}

schema::Validation validateDescription(const Datum& value, const std::string&) {
  if (value.AsString().size() <= kMaxDescription) return {};
  return {{}, {"'description' too long, must be less than 255 characters"}};
}

schema::Validation validateConflictResolve(const Datum& value, const std::string&) {
  // The comparison is case-sensitive, so `geo` is refused, and so is empty text.
  if (value.AsString() == "GEO" || value.AsString() == "IP") return {};
  return {{}, {"only 'GEO', and 'IP' are supported values for 'conflict_resolve'"}};
}

// The elements of a set or a list attribute; none for other kinds.
std::vector<Datum> elementsOf(const Datum& value) {
  // Lets callers walk `ips` and `codes`, which are sets, in the same way as `ip_info` and
  // `geo_info`, which are lists.
  if (value.kind() == Datum::Kind::kSet) return value.AsSet().List();
  return value.AsList();
}

// Returns a reference into `block`, or to one shared nil value when the name is absent. The block
// must therefore outlive the result, and callers need no check for a missing attribute.
const Datum& attributeOf(const Datum::Map& block, const std::string& name) {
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

// The `no_response` blocks of the service's no-response entry: none when it is empty.
Datum::List noResponseBlocks(const ksvrsdk::DPRDataInfo& none) {
  // Compares the whole entry with a default one. When the service no longer holds an entry,
  // refreshNoResponse thus writes zero blocks and not one block with nothing in it.
  if (none == ksvrsdk::DPRDataInfo{}) return {};
  return {Datum::Map{
      {"all_non_configured", none.AllNonConfigured},
      {"ip_info", mapFromIPInfos(none.IPInfo)},
      {"geo_info", mapFromGeoInfos(none.GeoInfo)},
  }};
}

// A configured `no_response` follows the service once the two differ, so that a change made at
// the service shows as drift; while they agree it keeps its configured form. An unconfigured
// one stays unset, and several blocks are refused before any request.
base::Status refreshNoResponse(schema::ResourceData& d, const ksvrsdk::DPRDataInfo& service) {
  const Datum::List configured = d.GetList("no_response");
  // Zero blocks means unconfigured. Several blocks do not get this far in a read, because
  // makeDirpoolRRSetResource has already returned an error for them.
  if (configured.size() != 1) return base::Ok();
  auto mine = makeDirpoolRdataInfo(configured[0].AsMap());
  // Both sides are compared in the service's form, as DPRDataInfo, not as attribute data. A
  // configured block that does not convert counts as different and is replaced by what the service
  // holds.
  if (mine.ok() && *mine == service) return base::Ok();
  return d.Set("no_response", noResponseBlocks(service));
}

// An import takes `no_response` from the service's profile, so that the imported pool matches
// its configuration. A pool that is missing or does not decode is left to the read, which
// reports it.
base::Status importDirpoolNoResponse(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  const ksvrsdk::RRSetKey key{d.GetString("zone"), d.GetString("type"), d.GetString("name")};
  auto found = readRecordSetOf(**client, key, "resource not found: ", "kestovar_dirpool");
  if (!found.ok()) return found.error();
  if (!found->has_value() || (*found)->Profile.is_null()) return base::Ok();
  auto profile = ksvrsdk::GetDirPoolProfile((*found)->Profile);
  if (!profile.ok() || profile->NoResponse == ksvrsdk::DPRDataInfo{}) return base::Ok();
  // With one block in the list, refreshNoResponse treats it as configured from now on. If the list
  // stayed unset, a read would skip it and the imported pool would lack its `no_response`.
  return d.Set("no_response", noResponseBlocks(profile->NoResponse));
}

}  // namespace

schema::Resource resourceKestovarDirpool() {
  schema::Resource r;
  r.description =
      "A directional pool of a Kestovar zone: a record set whose records are each served to a "
      "geo group (region codes) or an IP group (ranges, CIDR blocks, addresses) of requesters.";
  r.schema = poolAttributes();
  r.schema.insert({
      {"type",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The record type of the pool's record set, for example `A`. Changing "
                       "it replaces the pool.",
        .validate = validateKeyPart()}},
      {"description",
       {.type = ValueType::kString,
        .required = true,
        .description = "A free description of the pool, at most 255 bytes.",
        .validate = validateDescription}},
      {"rdata",
       {.type = ValueType::kSet,
        .required = true,
        .description = "The records of the pool, one block per value.",
        .elem = schema::ElemOf(dirpoolRdataBlock()),
        .set = hashRdatas,
        .same_in_form = SameRdataBlocks()}},
      {"conflict_resolve",
       {.type = ValueType::kString,
        .optional = true,
        .default_value = "GEO",
        .description = "Which group wins when a requester is in both a geo group and an IP "
                       "group: `GEO` or `IP` (upper case).",
        .validate = validateConflictResolve}},
      {"no_response",
       {.type = ValueType::kList,
        .optional = true,
        .description = "At most one block: the requesters for which the pool gives no answer. "
                       "A refresh keeps it as configured while the service holds it so, and "
                       "writes what the service holds once that differs.",
        .elem = schema::ElemOf(noResponseBlock())}},
  });
  // Runs after the insert, so that the attributes added above, `type` among them, are already in
  // the map it receives.
  CompareNamesAsDns(r.schema);
  r.check_config = CheckDirpoolConfig;
  // The extra import step has to be attached before the form is moved into SetImport; `import`
  // must not be used after that.
  schema::ImportForm import = recordSetImportForm(true);
  import.after = importDirpoolNoResponse;
  schema::SetImport(r, std::move(import));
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

// Fills `info` through a pointer, so that the caller can still print the partly filled value in
// its error text when decoding fails.
base::Status makeGeoInfo(const Datum::Map& block, ksvrsdk::GeoInfo* info) {
  if (auto st = mapDecode(block, info); !st.ok()) return st;
  // Engages the optional for the push_back below and drops anything mapDecode may have put there.
  // With no codes it stays an empty vector, not an unset one.
  info->Codes.emplace();
  for (const auto& code : elementsOf(attributeOf(block, "codes"))) {
    info->Codes->push_back(code.AsString());
  }
  return base::Ok();
}

// Works like makeGeoInfo with one more level: an `ips` element is itself a block and is decoded
// into its own IPAddrDTO. The first one that fails ends the loop, with the addresses before it
// already in `info`, where the caller's error text shows them.
base::Status makeIPInfo(const Datum::Map& block, ksvrsdk::IPInfo* info) {
  if (auto st = mapDecode(block, info); !st.ok()) return st;
  info->Ips.emplace();
  for (const auto& element : elementsOf(attributeOf(block, "ips"))) {
    ksvrsdk::IPAddrDTO address;
    if (auto st = mapDecode(element.AsMap(), &address); !st.ok()) return st;
    info->Ips->push_back(std::move(address));
  }
  return base::Ok();
}

// Serves both rdata blocks and the `no_response` block, whose shared attributes come from
// groupsSchema. A group without a block stays an unset optional, which mapFromIPInfos and
// mapFromGeoInfos turn back into an empty list.
base::Result<ksvrsdk::DPRDataInfo> makeDirpoolRdataInfo(const Datum::Map& block) {
  ksvrsdk::DPRDataInfo out;
  out.AllNonConfigured = attributeOf(block, "all_non_configured").AsBool();

  const auto ips = elementsOf(attributeOf(block, "ip_info"));
  // Two blocks end in an error that gives the count 2; without this check neither branch below
  // would run for them and the group would be left out unnoticed.
  if (ips.size() > 1) return tooManyBlocks("ip_info", ips.size());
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

// Keeps the order of `rdata`, so infos[i] belongs to block i; zipDirpoolRData relies on that when
// it pairs entries with hosts. One block that does not convert discards the whole result.
base::Result<std::vector<ksvrsdk::DPRDataInfo>> makeDirpoolRdataInfos(const Datum::List& rdata) {
  std::vector<ksvrsdk::DPRDataInfo> infos;
  infos.reserve(rdata.size());
  for (const auto& element : rdata) {
    auto info = makeDirpoolRdataInfo(element.AsMap());
    if (!info.ok()) return info.error();
    infos.push_back(std::move(*info));
  }
  return infos;
}

// Does the conversion and the block counts without contacting the service, so the create, read,
// update and delete functions fail on a bad block before they make a request.
base::Result<rRSetResource> makeDirpoolRRSetResource(const schema::ResourceData& d) {
  // Taken once and used for both the hosts and the profile entries. The two are matched by
  // position alone, so they must come from the same ordering of the set.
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
  // With zero blocks profile.NoResponse keeps its default value, which noResponseBlocks recognises
  // as no entry when the pool is read back.
  if (no_response.size() > 1) return tooManyBlocks("no_response", no_response.size());
  if (no_response.size() == 1) {
    auto info = makeDirpoolRdataInfo(no_response[0].AsMap());
    if (!info.ok()) return info.error();
    profile.NoResponse = std::move(*info);
  }

  // Comes last because it takes the profile as it stands; a field set after this line would not
  // reach the request.
  r.Profile = profile.RawProfile();
  return r;
}

// The maps from mapEncode have to use the names `start`, `end`, `cidr` and `address`, because
// hashIPInfoIPs looks these up and would hash a field under another name as if it were absent.
schema::Set makeSetFromIPAddrDTOs(const std::vector<ksvrsdk::IPAddrDTO>& ips) {
  schema::Set set(hashIPInfoIPs);
  for (const auto& address : ips) set.Add(Datum(mapEncode(address)));
  return set;
}

// An unset group gives no block at all, while a group without addresses gives one block with an
// empty `ips` set, so the two cases stay distinct in the attributes.
Datum::List mapFromIPInfos(const std::optional<ksvrsdk::IPInfo>& info) {
  if (!info) return {};
  return {Datum::Map{
      {"name", info->Name},
      {"is_account_level", info->IsAccountLevel},
      {"ips", makeSetFromIPAddrDTOs(info->Ips.value_or(std::vector<ksvrsdk::IPAddrDTO>{}))},
  }};
}

// Follows the same rule for an unset group as mapFromIPInfos. An unset code list inside a group
// becomes an empty `codes` set.
Datum::List mapFromGeoInfos(const std::optional<ksvrsdk::GeoInfo>& info) {
  if (!info) return {};
  Datum::Map block = mapEncode(*info);
  block.emplace("codes", makeSetFromStrings(info->Codes.value_or(std::vector<std::string>{})));
  return {Datum(std::move(block))};
}

base::Result<Datum::List> zipDirpoolRData(const std::vector<std::string>& rdata,
                                          const std::vector<ksvrsdk::DPRDataInfo>& infos) {
  // Keeps rdata[i] in bounds in the loop below, which runs over `infos`: three entries for two
  // hosts would otherwise read past the end.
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

// Uses hashRdatas, which the schema also names for `rdata`, so blocks read from the service and
// configured blocks are hashed in the same way.
base::Result<schema::Set> makeSetFromDirpoolRdata(const std::vector<std::string>& rdata,
                                                  const std::vector<ksvrsdk::DPRDataInfo>& infos) {
  auto maps = zipDirpoolRData(rdata, infos);
  if (!maps.ok()) return maps.error();
  return schema::NewSet(hashRdatas, *maps);
}

// Writes the attributes in steps. An error about the profile therefore leaves `ttl` and `hostname`
// already updated, while `description`, `rdata` and `no_response` keep their former values.
base::Status populateResourceFromDirpool(schema::ResourceData& d, const ksvrsdk::RRSet& r) {
  const std::string zone = d.GetString("zone");
  if (auto st = d.SetAll({{"ttl", r.TTL}, {"hostname", hostnameOf(r.OwnerName, zone)}}); !st.ok()) {
    return st;
  }

  // A record set without a profile ends here with an error, rather than being shown as a pool
  // without records.
  if (r.Profile.is_null()) {
    return base::Error("RRSet.profile missing: invalid DirPool schema in: " + GoStringRRSet(r));
  }
  auto profile = ksvrsdk::GetDirPoolProfile(r.Profile);
  if (!profile.ok()) {
    return base::Error("RRSet.profile could not be unmarshalled: " + profile.error().message() +
                       "\n");
  }

  // An empty value from the service becomes `GEO`, the schema's default for `conflict_resolve`, so
  // a configuration that leaves it out shows no difference.
  if (auto st = d.SetAll(
          {{"description", profile->Description},
           {"conflict_resolve",
            profile->ConflictResolve.empty() ? std::string("GEO") : profile->ConflictResolve}});
      !st.ok()) {
    return st;
  }

  // Missing record data counts as an empty list; if the profile still has entries, zipDirpoolRData
  // reports the mismatch.
  auto rdata =
      makeSetFromDirpoolRdata(r.RData.value_or(std::vector<std::string>{}), profile->RDataInfo);
  if (!rdata.ok()) return rdata.error();
  if (auto st = d.Set("rdata", *rdata); !st.ok()) {
    return base::Error(fmt::format("rdata set failed: {}, from {}", st.error().message(),
                                   GoSyntaxDatum(Datum(*rdata))));
  }
  // Nothing above writes `no_response`, so refreshNoResponse still finds the configured value to
  // compare with.
  return refreshNoResponse(d, profile->NoResponse);
}

base::Status resourceKestovarDirpoolCreate(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = makeDirpoolRRSetResource(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_dirpool create: {}", r->GoString());

  // The error prefix is built before the request and holds the record set twice, as GoString and
  // as JSON, so that a failed create can show what was to be sent.
  return createRecordSet(
      {**client, *r, d, meta, resourceKestovarDirpoolRead, "kestovar_dirpool",
       fmt::format("create failed: {} [[[[ {} ]]]] -> ", r->GoString(), JSONText(*r))});
}

base::Status resourceKestovarDirpoolRead(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = makeDirpoolRRSetResource(d);
  if (!r.ok()) return r.error();

  auto found = readRecordSetOf(**client, r->RRSetKey(), "resource not found: ", "kestovar_dirpool");
  if (!found.ok()) return found.error();
  // A missing pool is reported by clearing the identifier, not as an error. The return also keeps
  // the steps below from dereferencing an empty optional.
  if (!found->has_value()) {
    d.SetId("");
    return base::Ok();
  }
  if (auto st = keepAllowOverwrite(d); !st.ok()) return st;
  return populateResourceFromDirpool(d, **found);
}

base::Status resourceKestovarDirpoolUpdate(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = makeDirpoolRRSetResource(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_dirpool update: {}", r->String());

  // The values are matched by position, in the same order as for create and delete: client, record
  // set, resource data, meta, read function, resource name and error prefix.
  return updateRecordSet({**client, *r, d, meta, resourceKestovarDirpoolRead, "kestovar_dirpool",
                          "resource update failed: "});
}

base::Status resourceKestovarDirpoolDelete(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = makeDirpoolRRSetResource(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_dirpool delete: {}", r->String());

  // The runner gets the full record set and not just the key, so a delete also needs attributes
  // that convert.
  return deleteRecordSet({**client, *r, d, meta, resourceKestovarDirpoolRead, "kestovar_dirpool",
                          "resource delete failed: "});
}

}  // namespace kestovar
