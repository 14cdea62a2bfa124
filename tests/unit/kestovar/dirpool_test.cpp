/*
 * Tests the directional pool resource from configuration to request and back. Attributes are
 * planned with the schema's defaults, makeDirpoolRRSetResource turns them into a record set with a
 * profile, and the read function turns a service answer into state again. The profile's rdataInfo
 * runs parallel to the list of records, entry by entry, so many tests watch order and length. The
 * hash of address blocks, the validators and the decoding of groups are also tested directly. The
 * read and create tests queue an answer first and then call the resource function.
 */
#include "kestovar/resources/resource_kestovar_dirpool.h"

#include <gtest/gtest.h>

#include "pool_fixture.h"
#include "schema/framework/string_hash.h"

namespace kestovar {
namespace {

using nlohmann::json;
using schema::Datum;
using schema::Value;
using testing::BlockList;
using testing::Bool;
using testing::Inner;
using testing::ListingOf;
using testing::Obj;
using testing::Str;
using testing::StringSet;
using Attrs = std::map<std::string, Value>;

// Kept as a std::string so that the last test can join it to string literals with +.
const std::string kDirContext(ksvrsdk::ProfileSchemaDirPool);

// Built once and kept for the whole run. The functions below return references to maps found
// inside it, and the validator test keeps references into it too, so a schema returned by value
// would leave them dangling.
const schema::SchemaMap& dirSchema() {
  static const schema::SchemaMap s = resourceKestovarDirpool().schema;
  return s;
}
const schema::SchemaMap& rdataSchema() { return Inner(dirSchema(), "rdata"); }
const schema::SchemaMap& noResponseSchema() { return Inner(dirSchema(), "no_response"); }
const schema::SchemaMap& geoSchema() { return Inner(rdataSchema(), "geo_info"); }
const schema::SchemaMap& ipSchema() { return Inner(rdataSchema(), "ip_info"); }
const schema::SchemaMap& addressSchema() { return Inner(ipSchema(), "ips"); }

// Takes the whole list of blocks, so that the tests of block counts can ask for two.
Value geo(std::vector<Attrs> items) { return BlockList(geoSchema(), std::move(items)); }
Value ip(std::vector<Attrs> items) { return BlockList(ipSchema(), std::move(items)); }
Value ips(std::vector<Attrs> items) { return testing::BlockSet(addressSchema(), std::move(items)); }

// The planned values of a create: `rdata` and `more` planned with the schema's defaults.
Value planned(std::vector<Attrs> rdata, Attrs more = {}) {
  // emplace does not replace a key that is present, so an entry the caller put in `more` wins over
  // the values given here.
  more.emplace("zone", Str("zone1."));
  more.emplace("name", Str("dir1"));
  more.emplace("type", Str("A"));
  more.emplace("description", Str("by region"));
  more.emplace("rdata", testing::BlockSet(rdataSchema(), std::move(rdata)));
  schema::Diagnostics diags;
  // The empty Value stands for the prior state and makes this a create. Planning fills in what the
  // attributes leave out; later tests see a TTL of 3600 and a conflict resolution of "GEO" that
  // they never set.
  Value v = schema::PlanObject(dirSchema(), Obj(dirSchema(), more), Value(), diags);
  EXPECT_TRUE(diags.empty());
  return v;
}

schema::ResourceData dataOf(const Value& values) {
  return schema::ResourceData(std::make_shared<const schema::SchemaMap>(dirSchema()), values);
}

schema::ResourceData dirPool(std::vector<Attrs> rdata, Attrs more = {}) {
  return dataOf(planned(std::move(rdata), std::move(more)));
}

// Returns an empty record set on failure, so the test is marked as failed and carries on without
// dereferencing an error.
rRSetResource builtDirpool(const schema::ResourceData& d) {
  auto r = makeDirpoolRRSetResource(d);
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? *r : rRSetResource{};
}

// A geo group, an IP group with a range, a CIDR block and an address, and an
// all-non-configured record.
Value examplePlan(Attrs more = {}) {
  return planned(
      {{{"host", Str("192.0.2.10")},
        {"geo_info", geo({{{"name", Str("europe")}, {"codes", StringSet({"DE", "FR"})}}})}},
       {{"host", Str("192.0.2.11")},
        {"ip_info", ip({{{"name", Str("offices")},
                         {"ips", ips({{{"start", Str("10.0.0.1")}, {"end", Str("10.0.0.9")}},
                                      {{"cidr", Str("10.1.0.0/16")}},
                                      {{"address", Str("10.2.0.1")}}})}}})}},
       {{"host", Str("192.0.2.12")}, {"all_non_configured", Bool(true)}}},
      more);
}

TEST(DirpoolHash, AddressBlockTextIsItsFourFieldsJoinedByHyphens) {
  struct Case {
    Datum::Map block;
    std::string text;
  };
  std::vector<Case> cases = {
      {{{"address", "10.1.1.1"}}, "---10.1.1.1"},
      {{{"cidr", "10.0.0.0/8"}}, "--10.0.0.0/8-"},
      {{{"start", "10.0.0.1"}, {"end", "10.0.0.9"}}, "10.0.0.1-10.0.0.9--"},
      {{{"start", "a"}, {"end", "b"}, {"cidr", "c"}, {"address", "d"}}, "a-b-c-d"},
      {{}, "---"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    // Captures what the hash function logs; the test expects exactly one line for each call, with
    // the text and the hash in it.
    base::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
    int64_t hash = hashIPInfoIPs(Datum(c.block));
    // Takes the lambda out before `lines`, which it refers to, goes out of scope at the end of the
    // pass.
    base::SetLogSink({});
    EXPECT_EQ(hash, schema::HashString(c.text)) << c.text;
    EXPECT_EQ(lines, std::vector<std::string>{"[DEBUG] hashIPInfoIPs(): " + c.text + " -> " +
                                              std::to_string(hash) + "\n"});
  }
}

TEST(DirpoolSchema, ValidatorsGiveTheirMessages) {
  const auto& description = dirSchema().at("description").validate;
  const auto& conflict = dirSchema().at("conflict_resolve").validate;
  const std::string too_long = "'description' too long, must be less than 255 characters";
  const std::string only = "only 'GEO', and 'IP' are supported values for 'conflict_resolve'";
  struct Case {
    const schema::ValidateFunc& validate;
    std::string value;
    std::vector<std::string> errors;
  };
  // The limit lies between 255 characters, which pass, and 256, which do not. conflict_resolve is
  // matched exactly: lower case, a trailing blank and the empty string are all refused.
  std::vector<Case> cases = {
      {description, std::string(255, 'd'), {}},
      {description, std::string(256, 'd'), {too_long}},
      {description, "", {}},
      {conflict, "GEO", {}},
      {conflict, "IP", {}},
      {conflict, "geo", {only}},
      {conflict, "", {only}},
      {conflict, "GEO ", {only}},
  };
  for (const auto& c : cases) {
    // The key "x" does not show up in the messages, which name their attribute themselves.
    auto v = c.validate(Datum(c.value), "x");
    EXPECT_EQ(v.errors, c.errors) << c.value;
    EXPECT_TRUE(v.warnings.empty());
  }
}

TEST(DirpoolRecordSet, BlockCountErrorsAndWhichOneWins) {
  const Value two_geo = geo({{{"name", Str("a")}}, {{"name", Str("b")}}});
  const Value two_ip = ip({{{"name", Str("a")}}, {{"name", Str("b")}}});
  const Value two_no_response = BlockList(noResponseSchema(), {{}, {}});
  struct Case {
    std::string name;
    Attrs rdata;
    Attrs more;
    std::string error;
  };
  // When several counts are wrong, one error comes back, so the cases fix the order of the checks:
  // ip_info before geo_info within a block, and the rdata blocks before no_response. Groups inside
  // no_response obey the same limit.
  std::vector<Case> cases = {
      {"two geo", {{"geo_info", two_geo}}, {}, "geo_info: only 0 or 1 blocks alowed, got: 2"},
      {"two ip", {{"ip_info", two_ip}}, {}, "ip_info: only 0 or 1 blocks alowed, got: 2"},
      {"one geo, two ip",
       {{"geo_info", geo({{}})}, {"ip_info", two_ip}},
       {},
       "ip_info: only 0 or 1 blocks alowed, got: 2"},
      {"both wrong: ip first",
       {{"geo_info", two_geo}, {"ip_info", two_ip}},
       {},
       "ip_info: only 0 or 1 blocks alowed, got: 2"},
      {"two no_response",
       {},
       {{"no_response", two_no_response}},
       "no_response: only 0 or 1 blocks alowed, got: 2"},
      {"rdata before no_response",
       {{"geo_info", two_geo}},
       {{"no_response", two_no_response}},
       "geo_info: only 0 or 1 blocks alowed, got: 2"},
      {"inside no_response",
       {},
       {{"no_response", BlockList(noResponseSchema(), {{{"geo_info", two_geo}}})}},
       "geo_info: only 0 or 1 blocks alowed, got: 2"},
  };
  for (auto& c : cases) {
    // Added here and not in the table, so each case lists only what is wrong with it. This is why
    // the loop takes the cases by non-const reference.
    c.rdata.emplace("host", Str("192.0.2.1"));
    auto r = makeDirpoolRRSetResource(dirPool({c.rdata}, c.more));
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message(), c.error) << c.name;
  }
}

TEST(DirpoolRecordSet, ProfileBuiltFromAttributes) {
  // Gives the profile that a plain pool produces. update replaces members of the same name, so a
  // case can pass a different conflictResolve as well as add noResponse.
  auto profile = [](json infos, json extra = json::object()) {
    json p = {{"@context", kDirContext},
              {"description", "by region"},
              {"conflictResolve", "GEO"},
              {"rdataInfo", infos}};
    p.update(extra);
    return p;
  };
  const Attrs host = {{"host", Str("192.0.2.1")}};
  // Makes a single record from the given attributes and the common host.
  auto with = [&](Attrs more) {
    more.insert(host.begin(), host.end());
    return std::vector<Attrs>{more};
  };
  struct Case {
    std::string name;
    std::vector<Attrs> rdata;
    Attrs more;
    json want;
  };
  // A record without a group still gets an empty object, because rdataInfo needs an entry for each
  // record to stay in step with the data. An all-false no_response has no such role and is left
  // out. A geo or IP group writes its name and its list even when they are empty, but
  // isAccountLevel only when it is true. Codes follow the set's own order: DE, FR, GB go in and
  // FR, GB, DE come out.
  std::vector<Case> cases = {
      {"bare record is an empty entry", {host}, {}, profile({json::object()})},
      {"all non configured",
       with({{"all_non_configured", Bool(true)}}),
       {},
       profile({{{"allNonConfigured", true}}})},
      {"empty code set sent as an empty list",
       with({{"geo_info", geo({{}})}}),
       {},
       profile({{{"geoInfo", {{"name", ""}, {"codes", json::array()}}}}})},
      {"empty address set sent as an empty list",
       with({{"ip_info", ip({{{"name", Str("o")}, {"is_account_level", Bool(true)}}})}}),
       {},
       profile({{{"ipInfo", {{"name", "o"}, {"isAccountLevel", true}, {"ips", json::array()}}}}})},
      {"codes in set order",
       with({{"geo_info", geo({{{"codes", StringSet({"DE", "FR", "GB"})}}})}}),
       {},
       profile({{{"geoInfo", {{"name", ""}, {"codes", {"FR", "GB", "DE"}}}}}})},
      {"conflict resolve given",
       {host},
       {{"conflict_resolve", Str("IP")}},
       profile({json::object()}, {{"conflictResolve", "IP"}})},
      {"all-false no_response not written",
       {host},
       {{"no_response", BlockList(noResponseSchema(), {{}})}},
       profile({json::object()})},
      {"no_response with the flag",
       {host},
       {{"no_response", BlockList(noResponseSchema(), {{{"all_non_configured", Bool(true)}}})}},
       profile({json::object()}, {{"noResponse", {{"allNonConfigured", true}}}})},
      {"no_response with a group",
       {host},
       {{"no_response",
         BlockList(noResponseSchema(), {{{"geo_info", geo({{{"codes", StringSet({"AQ"})}}})}}})}},
       profile({json::object()},
               {{"noResponse", {{"geoInfo", {{"name", ""}, {"codes", {"AQ"}}}}}}})},
  };
  for (const auto& c : cases) {
    rRSetResource r = builtDirpool(dirPool(c.rdata, c.more));
    EXPECT_EQ(r.Profile, c.want) << c.name;
    EXPECT_EQ(r.RData, std::vector<std::string>{"192.0.2.1"}) << c.name;
  }
}

TEST(DirpoolRecordSet, RecordsAndInfosShareTheSetOrder) {
  rRSetResource r = builtDirpool(dataOf(examplePlan({{"ttl", testing::Int(60)}})));
  // The plan lists .10, .11, .12, but the set yields .11 first. The infos below follow the same
  // order, so the IP group of .11 comes first there too; sorting just one of the two lists would
  // attach groups to the wrong hosts.
  EXPECT_EQ(r.RData, (std::vector<std::string>{"192.0.2.11", "192.0.2.10", "192.0.2.12"}));
  EXPECT_EQ(r.Profile.at("rdataInfo"), json::parse(R"([
      {"ipInfo": {"name": "offices", "ips": [{"cidr": "10.1.0.0/16"}, {"address": "10.2.0.1"},
                                             {"start": "10.0.0.1", "end": "10.0.0.9"}]}},
      {"geoInfo": {"name": "europe", "codes": ["FR", "DE"]}},
      {"allNonConfigured": true}])"));
  EXPECT_EQ(r.RRType, "A");
  EXPECT_EQ(r.TTL, 60);
  EXPECT_EQ(r.ID(), "dir1.zone1.");

  // Two blocks with one host end up as one record with one info, although their groups differ.
  // Both lists shrink together, which keeps them parallel.
  rRSetResource same_host = builtDirpool(
      dirPool({{{"host", Str("192.0.2.1")}, {"geo_info", geo({{{"name", Str("first")}}})}},
               {{"host", Str("192.0.2.1")}, {"ip_info", ip({{{"name", Str("second")}}})}}}));
  EXPECT_EQ(same_host.RData, std::vector<std::string>{"192.0.2.1"});
  EXPECT_EQ(same_host.Profile.at("rdataInfo").size(), 1u);
}

TEST(DirpoolRecordSet, GroupsThatDoNotDecodeNameTheCauseAndWhatWasBuilt) {
  // A list where the decoder expects a string, which makes the name fail in the cases that use it.
  const Datum bad_name = Datum::List{"x"};
  const std::string cause =
      "1 error(s) decoding:\n\n* 'name' expected type 'string', got unconvertible type "
      "'[]interface {}'";
  struct Case {
    std::string name;
    Datum::Map block;
    std::string error;
  };
  // The message gives the cause and then a dump of what had been built so far. In the second case
  // the first address was already decoded, so it is in the dump, while the failing cidr is not.
  // The geo group also shows its raw input, where the text "true" had been turned into a true flag
  // before the name failed.
  std::vector<Case> cases = {
      {"ip group",
       {{"ip_info", Datum::List{Datum::Map{{"name", bad_name}}}}},
       cause + " ip_info: ksvrsdk.IPInfo{Name:\"\", IsAccountLevel:false, "
               "Ips:[]ksvrsdk.IPAddrDTO(nil)}"},
      {"second address",
       {{"ip_info",
         Datum::List{Datum::Map{{"name", "o"},
                                {"ips", Datum::List{Datum::Map{{"address", "10.0.0.1"}},
                                                    Datum::Map{{"cidr", Datum::Map{}}}}}}}}},
       "1 error(s) decoding:\n\n* 'cidr' expected type 'string', got unconvertible type "
       "'map[string]interface {}' ip_info: ksvrsdk.IPInfo{Name:\"o\", IsAccountLevel:false, "
       "Ips:[]ksvrsdk.IPAddrDTO{ksvrsdk.IPAddrDTO{Start:\"\", End:\"\", CIDR:\"\", "
       "Address:\"10.0.0.1\"}}}"},
      {"geo group",
       {{"geo_info", Datum::List{Datum::Map{{"name", bad_name}, {"is_account_level", "true"}}}}},
       cause + " geo_info: map[string]interface {}{\"is_account_level\":\"true\", "
               "\"name\":[]interface {}{\"x\"}} GeoInfo: ksvrsdk.GeoInfo{Name:\"\", "
               "IsAccountLevel:true, Codes:[]string(nil)}"},
  };
  for (const auto& c : cases) {
    // Called with raw data and not through a planned value, since the input has types that do not
    // match the fields.
    auto info = makeDirpoolRdataInfo(c.block);
    ASSERT_FALSE(info.ok()) << c.name;
    EXPECT_EQ(info.error().message(), c.error) << c.name;
  }
}

TEST(DirpoolZip, RecordsPairedWithTheirGroups) {
  ksvrsdk::GeoInfo geo_info{"eu", true, std::vector<std::string>{"DE", "FR"}};
  ksvrsdk::IPInfo ip_info{"o", false, std::vector<ksvrsdk::IPAddrDTO>{{"", "", "10.0.0.0/8", ""}}};
  // Three records meet two infos, and the result has two entries: a record without an info is
  // dropped. The reverse, more infos than records, is an error, as the end of the test shows.
  auto maps =
      zipDirpoolRData({"192.0.2.1", "192.0.2.2", "192.0.2.3"},
                      {{true, std::nullopt, geo_info, "ignored"}, {false, ip_info, {}, ""}});
  ASSERT_TRUE(maps.ok());
  ASSERT_EQ(maps->size(), 2u);
  const auto& first = (*maps)[0].AsMap();
  EXPECT_EQ(first.at("host"), Datum("192.0.2.1"));
  EXPECT_EQ(first.at("all_non_configured"), Datum(true));
  // A group that is not set reads as an empty list, so the key is there in any case.
  EXPECT_EQ(first.at("ip_info"), Datum(Datum::List{}));
  EXPECT_EQ(first.at("geo_info"),
            Datum(Datum::List{Datum::Map{{"name", "eu"},
                                         {"is_account_level", true},
                                         {"codes", makeSetFromStrings({"FR", "DE"})}}}));
  // The four keys are host, all_non_configured, ip_info and geo_info; the info's last field,
  // "ignored", reaches none of them.
  EXPECT_EQ(first.size(), 4u);
  const auto& ips = (*maps)[1].AsMap().at("ip_info").AsList().at(0).AsMap();
  EXPECT_EQ(ips.at("name"), Datum("o"));
  // All four address fields are written, the unset ones as empty strings, so a block read back has
  // the same shape whichever way it names its addresses.
  const Datum cidr_only =
      Datum::Map{{"start", ""}, {"end", ""}, {"cidr", "10.0.0.0/8"}, {"address", ""}};
  EXPECT_EQ(ips.at("ips").AsSet().List(), std::vector<Datum>{cidr_only});
  // A group without codes gives an empty set and not an absent one.
  EXPECT_EQ(mapFromGeoInfos(ksvrsdk::GeoInfo{}).at(0).AsMap().at("codes").AsSet().Len(), 0);

  auto fewer = makeSetFromDirpoolRdata({"192.0.2.1"}, {{}, {}});
  ASSERT_FALSE(fewer.ok());
  EXPECT_EQ(fewer.error().message(),
            "RRSet.profile.rdataInfo has 2 elements but the record set has only 1 rdata");
}

class DirpoolRead : public testing::PoolReadTest {
 protected:
  // Shapes a built record set as the service would list it. RData is dereferenced, so it has to be
  // set.
  static json rrset(const rRSetResource& r, const std::string& owner = "dir1.zone1.") {
    return {{"ownerName", owner},
            {"rrtype", r.RRType},
            {"ttl", r.TTL},
            {"rdata", *r.RData},
            {"profile", r.Profile}};
  }
};

// A round trip: the record set built from a plan is served back as the service's answer, and
// reading it must reproduce the plan. A difference in order, defaults or empty values would show
// up as a change to a pool that nobody touched.
TEST_F(DirpoolRead, ReadOfWhatWasSentGivesThePlannedState) {
  // The flag is set because an all-false no_response is not sent, and the answer would then not
  // carry the block at all.
  const Value plan = examplePlan(
      {{"no_response", BlockList(noResponseSchema(), {{{"all_non_configured", Bool(true)}}})}});
  auto d = dataOf(plan);
  rRSetResource sent = builtDirpool(d);
  Answer(200, ListingOf({rrset(sent)}));
  d.SetId("dir1.zone1.");
  auto st = resourceKestovarDirpoolRead(d, Meta());
  ASSERT_TRUE(st.ok()) << st.error().message();
  Value state = d.State();
  // ttl and conflict_resolve come from the schema's defaults here, so this also shows that
  // defaults survive the trip. hostname is worked out by the read and has its own check below.
  for (const char* name : {"rdata", "no_response", "ttl", "conflict_resolve", "description"}) {
    EXPECT_EQ(*state.Attribute(name), *plan.Attribute(name)) << name;
  }
  EXPECT_EQ(d.GetString("hostname"), "dir1.zone1.");
}

TEST_F(DirpoolRead, WritesWhatTheServiceHolds) {
  struct Case {
    std::string name;
    std::string owner;
    json profile_extra;
    std::string hostname;
    std::string conflict_resolve;
    bool no_response_flag = false;
  };
  // The owner name arrives in three forms: "dir1" is completed with the zone, "dir1.zone1." is
  // kept, and an empty owner means the zone itself, "zone1.".
  std::vector<Case> cases = {
      {"empty conflict resolution reads as GEO",
       "dir1",
       {{"conflictResolve", ""}},
       "dir1.zone1.",
       "GEO"},
      {"absent conflict resolution reads as GEO", "dir1.zone1.", json::object(), "dir1.zone1.",
       "GEO"},
      {"IP, and the service's no-response replacing a configured one that differs",
       "",
       {{"conflictResolve", "IP"}, {"noResponse", {{"allNonConfigured", true}}}},
       "zone1.",
       "IP",
       true},
  };
  for (const auto& c : cases) {
    json profile = {{"@context", kDirContext},
                    {"description", "from service"},
                    {"rdataInfo", {{{"geoInfo", {{"name", "x"}, {"codes", {"US"}}}}}}}};
    profile.update(c.profile_extra);
    // Two records come with one info, so the state gets one rdata block, for 192.0.2.7. This is
    // the same rule as in the pairing test above.
    Answer(200, ListingOf({{{"ownerName", c.owner},
                            {"rrtype", "A"},
                            {"ttl", 120},
                            {"rdata", {"192.0.2.7", "192.0.2.8"}},
                            {"profile", profile}}}));
    // The configured no_response is one empty block. Where the service sends none, that block
    // stays in the state with its flag false; where it sends one, the service's flag takes over.
    auto d = dirPool({{{"host", Str("192.0.2.1")}}},
                     {{"no_response", BlockList(noResponseSchema(), {{}})}});
    d.SetId("dir1.zone1.");
    auto st = resourceKestovarDirpoolRead(d, Meta());
    ASSERT_TRUE(st.ok()) << c.name << ": " << st.error().message();
    EXPECT_EQ(d.GetString("hostname"), c.hostname) << c.name;
    EXPECT_EQ(d.GetString("conflict_resolve"), c.conflict_resolve) << c.name;
    EXPECT_EQ(d.GetString("description"), "from service") << c.name;
    EXPECT_EQ(d.GetInt("ttl"), 120) << c.name;
    auto rdata = d.GetSet("rdata").List();
    ASSERT_EQ(rdata.size(), 1u) << c.name;
    EXPECT_EQ(rdata[0].AsMap().at("host"), Datum("192.0.2.7")) << c.name;
    EXPECT_EQ(d.GetList("no_response").size(), 1u) << c.name;
    EXPECT_EQ(d.GetBool("no_response.0.all_non_configured"), c.no_response_flag) << c.name;
  }
}

TEST_F(DirpoolRead, Failures) {
  const json dir = {
      {"@context", kDirContext}, {"description", ""}, {"rdataInfo", {json::object()}}};
  auto listed = [](json profile) {
    json r = {
        {"ownerName", "dir1.zone1."}, {"rrtype", "A"}, {"ttl", 300}, {"rdata", {"192.0.2.1"}}};
    // Leaves the member out altogether for a null argument, which is how a plain record set looks.
    if (!profile.is_null()) r["profile"] = profile;
    return ListingOf({r});
  };
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string error;  // empty: no error and the identifier cleared
  };
  // Only the 404 with the "Data not found." entry means the pool is gone. Another code with the
  // same status, or an empty listing with status 200, is an error. A record set of another kind is
  // refused with the name of the resource that manages it, and a member the decoder does not know
  // is refused too, not skipped.
  std::vector<Case> cases = {
      {"gone", 404, R"([{"errorCode":70002,"errorMessage":"Data not found."}])", ""},
      {"other error", 404, R"([{"errorCode":1,"errorMessage":"first"}])",
       "resource not found: GET https://api.test/v1/zones/zone1./rrsets/A/dir1?offset=0: 404 1 "
       "first"},
      {"empty listing", 200, ListingOf({}),
       "resource not found: the service listed no record set for zones/zone1./rrsets/A/dir1"},
      {"no profile", 200, listed(nullptr),
       "the record set zones/zone1./rrsets/A/dir1 is a plain record set "
       "without a pool profile, not a directional pool as kestovar_dirpool manages; manage it as "
       "kestovar_record"},
      {"other pool kind", 200,
       listed({{"@context", testing::RDContext()}, {"order", "FIXED"}, {"description", ""}}),
       "the record set zones/zone1./rrsets/A/dir1 is a resource-distribution "
       "pool, not a directional pool as kestovar_dirpool manages; manage it as kestovar_rdpool"},
      {"more infos than rdata", 200,
       listed({{"@context", kDirContext}, {"rdataInfo", {json::object(), json::object()}}}),
       "RRSet.profile.rdataInfo has 2 elements but the record set has only 1 rdata"},
      {"unknown member", 200,
       listed({{"@context", kDirContext}, {"rdataInfo", {{{"geoInfo", {{"x", 1}}}}}}}),
       "RRSet.profile could not be unmarshalled: 1 error(s) decoding:\n\n* "
       "'rdataInfo[0].geoInfo' has invalid keys: x\n"},
  };
  for (const auto& c : cases) {
    Answer(c.status, c.body);
    auto d = dirPool({{{"host", Str("192.0.2.1")}}});
    d.SetId("dir1.zone1.");
    auto st = resourceKestovarDirpoolRead(d, Meta());
    EXPECT_EQ(st.ok() ? "" : st.error().message(), c.error) << c.name;
    // The identifier is cleared only when the pool is gone. After an error it has to stay, or the
    // resource would be dropped from state while the pool may still exist.
    EXPECT_EQ(d.Id(), c.error.empty() ? "" : "dir1.zone1.") << c.name;
  }
}

// A refused create reports the record set twice, as a dump of the structure and as JSON between
// the brackets, followed by the request and the service's answer.
TEST_F(DirpoolRead, FailedCreateShowsTheRecordSetAndItsJSON) {
  AnswerChange(400, R"({"errorCode":2000,"errorMessage":"bad"})");
  auto d = dirPool({{{"host", Str("192.0.2.1")}, {"all_non_configured", Bool(true)}}});
  auto st = resourceKestovarDirpoolCreate(d, Meta());
  ASSERT_FALSE(st.ok());
  // Includes the defaults that planning filled in, the TTL of 3600 and "GEO", neither of which the
  // test sets. The profile's members come in alphabetical order.
  const std::string json_text =
      R"({"OwnerName":"dir1","RRType":"A","RData":["192.0.2.1"],"TTL":3600,"Profile":)"
      R"({"@context":")" +
      kDirContext +
      R"(","conflictResolve":"GEO","description":"by region",)"
      R"("rdataInfo":[{"allNonConfigured":true}]},"Zone":"zone1."})";
  const std::string& message = st.error().message();
  EXPECT_EQ(message.rfind("create failed: kestovar.rRSetResource{OwnerName:\"dir1\", ", 0), 0u)
      << message;
  EXPECT_NE(message.find("Zone:\"zone1.\"} [[[[ " + json_text + " ]]]] -> POST "),
            std::string::npos)
      << message;
  // "2000 bad", the service's code and message, is eight characters long, so this compares the
  // very end of the text.
  EXPECT_EQ(message.substr(message.size() - 8), "2000 bad") << message;
  // Without an identifier the failed create leaves no pool recorded as existing.
  EXPECT_EQ(d.Id(), "");
}

}  // namespace
}  // namespace kestovar
