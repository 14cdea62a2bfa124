/*
 * Checks both directions of the traffic-controller pool: attributes to the record set that is
 * sent, and the service's answer back to state. The sending tests plan a pool from blocks, build
 * the record set and compare its hosts, profile and defaults. The reading tests queue an HTTP
 * answer on the shared fixture, run the read function and look at the attributes and identifier it
 * leaves. Hosts and their settings travel as two parallel lists, RData and rdataInfo, so their
 * common order is checked in both directions.
 */
#include "kestovar/resources/resource_kestovar_tcpool.h"

#include <gtest/gtest.h>

#include "pool_fixture.h"

namespace kestovar {
namespace {

using nlohmann::json;
using testing::BlockSet;
using testing::Int;
using testing::ListingOf;
using testing::Str;
using testing::TCContext;
using Attrs = std::map<std::string, schema::Value>;

// Static so that it is built once and outlives the call: blockSchema hands out a reference into
// this map.
const schema::SchemaMap& tcSchema() {
  static const schema::SchemaMap s = resourceKestovarTcpool().schema;
  return s;
}
const schema::SchemaMap& blockSchema() { return tcSchema().at("rdata").elem.resource->schema; }

// Plans a pool from rdata blocks. emplace doesn't replace an existing key, so an attribute given
// in `more` wins over the values filled in here.
schema::ResourceData tcPool(std::vector<Attrs> blocks, Attrs more = {}) {
  more.emplace("zone", Str("zone1."));
  more.emplace("name", Str("pool1"));
  more.emplace("description", Str("web"));
  more.emplace("rdata", BlockSet(blockSchema(), std::move(blocks)));
  return testing::Planned(tcSchema(), more);
}

rRSetResource builtTcpool(const schema::ResourceData& d) {
  auto r = newRRSetResourceFromTcpool(d);
  EXPECT_TRUE(r.ok());
  return *r;
}

// Reads the weights in the order of rdataInfo, so they can be matched position by position with
// RData.
std::vector<int64_t> weights(const rRSetResource& r) {
  std::vector<int64_t> out;
  for (const auto& info : r.Profile.at("rdataInfo")) out.push_back(info.at("weight"));
  return out;
}

TEST(TcpoolRdata, SetOrderAndIdentityDecideTheWireOrder) {
  struct Case {
    std::string name;
    std::vector<Attrs> blocks;
    std::vector<std::string> hosts;
    std::vector<int64_t> weights;
  };
  // In the collapsing case two blocks share a host and differ in priority, yet one entry is left.
  // Both have weight 5, so the case doesn't settle which block is kept.
  std::vector<Case> cases = {
      {"ascending codes as text",
       {{{"host", Str("192.0.2.1")}, {"weight", Int(11)}},
        {{"host", Str("192.0.2.2")}, {"weight", Int(12)}},
        {{"host", Str("192.0.2.3")}, {"weight", Int(13)}}},
       {"192.0.2.2", "192.0.2.1", "192.0.2.3"},
       {12, 11, 13}},
      {"weight change keeps place",
       {{{"host", Str("192.0.2.1")}, {"weight", Int(11)}},
        {{"host", Str("192.0.2.2")}, {"weight", Int(99)}},
        {{"host", Str("192.0.2.3")}, {"weight", Int(13)}}},
       {"192.0.2.2", "192.0.2.1", "192.0.2.3"},
       {99, 11, 13}},
      {"same host collapses",
       {{{"host", Str("192.0.2.1")}, {"weight", Int(5)}},
        {{"host", Str("192.0.2.1")}, {"weight", Int(5)}, {"priority", Int(3)}}},
       {"192.0.2.1"},
       {5}},
  };
  for (const auto& c : cases) {
    rRSetResource r = builtTcpool(tcPool(c.blocks));
    EXPECT_EQ(r.RData, c.hosts) << c.name;
    EXPECT_EQ(weights(r), c.weights) << c.name;
  }
}

// Pins the exact hash of a known host. The number is larger than a signed 32-bit integer can hold,
// so the code has to stay in a 64-bit type; a changed hash would also change the order in which
// hosts are sent.
TEST(TcpoolRdata, HashIsTheHostsStringHashAndIsLogged) {
  std::vector<std::string> lines;
  base::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  int64_t h = hashRdatas(schema::Datum::Map{{"host", "192.0.2.1"}, {"weight", 7}});
  // Detached before `lines` goes out of scope, because the sink holds a reference to it. The
  // second hashRdatas call comes after this, so a single line is expected.
  base::SetLogSink({});
  EXPECT_EQ(h, 3680567351);
  EXPECT_EQ(hashRdatas(schema::Datum::Map{{"host", "192.0.2.1"}, {"weight", 1}}), h);
  EXPECT_EQ(lines, std::vector<std::string>{"[DEBUG] hashRdatas(): 192.0.2.1 -> 3680567351\n"});
}

TEST(TcpoolProfile, BuiltFromAttributes) {
  // What a block with just a host turns into once defaults are applied. There is no failoverDelay,
  // because a zero delay is left out.
  const json only_host_info = {
      {"state", "NORMAL"}, {"runProbes", true}, {"priority", 1}, {"threshold", 1}, {"weight", 2}};
  auto profile = [&](json extra) {
    json p = {{"@context", TCContext()},
              {"description", "web"},
              {"runProbes", true},
              {"actOnProbes", true},
              {"rdataInfo", json::array({only_host_info})}};
    // update replaces whole top-level members, so {"runProbes": false} overrides the default above
    // while the other members stay.
    p.update(extra);
    return p;
  };
  struct Case {
    std::string name;
    Attrs attrs;
    json want;
  };
  // Optional members appear only when they mean something: max_to_lb 0 is omitted, and a backup
  // delay is sent only along with a backup rdata, so a delay of 30 by itself yields the default
  // profile.
  std::vector<Case> cases = {
      {"defaults", {}, profile(json::object())},
      {"max_to_lb 0 omitted", {{"max_to_lb", Int(0)}}, profile(json::object())},
      {"max_to_lb", {{"max_to_lb", Int(3)}}, profile({{"maxToLB", 3}})},
      {"backup delay without rdata",
       {{"backup_record_failover_delay", Int(30)}},
       profile(json::object())},
      {"backup rdata only",
       {{"backup_record_rdata", Str("192.0.2.99")}},
       profile({{"backupRecord", {{"rdata", "192.0.2.99"}}}})},
      {"backup rdata and delay",
       {{"backup_record_rdata", Str("192.0.2.99")}, {"backup_record_failover_delay", Int(30)}},
       profile({{"backupRecord", {{"rdata", "192.0.2.99"}, {"failoverDelay", 30}}}})},
      {"probes off",
       {{"run_probes", testing::Bool(false)}, {"act_on_probes", testing::Bool(false)}},
       profile({{"runProbes", false}, {"actOnProbes", false}})},
  };
  for (const auto& c : cases) {
    rRSetResource r = builtTcpool(tcPool({{{"host", Str("192.0.2.1")}}}, c.attrs));
    EXPECT_EQ(r.Profile, c.want) << c.name;
    EXPECT_EQ(r.RRType, "A") << c.name;
    // No ttl is given in tcPool, so 3600 is the default. The identifier below is name, dot and
    // zone, where the last dot belongs to "zone1." itself.
    EXPECT_EQ(r.TTL, 3600) << c.name;
    EXPECT_EQ(r.ID(), "pool1.zone1.") << c.name;
  }
}

// Each setting differs from its default, so a field that was dropped or mixed up with another
// would show. The host is absent from the info because it goes to RData.
TEST(TcpoolProfile, EveryBlockFieldGoesToItsInfo) {
  rRSetResource r = builtTcpool(tcPool({{{"host", Str("192.0.2.1")},
                                         {"failover_delay", Int(9)},
                                         {"priority", Int(4)},
                                         {"run_probes", testing::Bool(false)},
                                         {"state", Str("INACTIVE")},
                                         {"threshold", Int(5)},
                                         {"weight", Int(6)}}}));
  EXPECT_EQ(r.Profile.at("rdataInfo"), json::parse(R"([{"failoverDelay":9,"priority":4,
      "runProbes":false,"state":"INACTIVE","threshold":5,"weight":6}])"));
}

TEST(TcpoolZip, PairsByPositionUpToTheInfos) {
  // The initializer order is state, run_probes, priority, failover_delay, threshold, weight. `b`
  // uses a different number for each numeric field, so swapped fields can't go unnoticed.
  const ksvrsdk::SBRDataInfo a{"NORMAL", true, 1, 0, 1, 2};
  const ksvrsdk::SBRDataInfo b{"INACTIVE", false, 2, 30, 3, 4};
  auto three_two = zipRData({"192.0.2.1", "192.0.2.2", "192.0.2.3"}, {a, b});
  ASSERT_TRUE(three_two.ok());
  ASSERT_EQ(three_two->size(), 2u);
  EXPECT_EQ((*three_two)[1], schema::Datum(schema::Datum::Map{{"host", "192.0.2.2"},
                                                              {"failover_delay", 30},
                                                              {"priority", 2},
                                                              {"run_probes", false},
                                                              {"state", "INACTIVE"},
                                                              {"threshold", 3},
                                                              {"weight", 4}}));

  // The reverse is an error: a surplus info has no host to belong to. makeSetFromRdata below must
  // pass the same failure on.
  auto one_two = zipRData({"192.0.2.1"}, {a, b});
  ASSERT_FALSE(one_two.ok());
  EXPECT_EQ(one_two.error().message(),
            "RRSet.profile.rdataInfo has 2 elements but the record set has only 1 rdata");
  EXPECT_FALSE(makeSetFromRdata({}, {a}).ok());
}

// Adds builders for the service's JSON to the shared read fixture, plus a prior state whose values
// differ from the answers.
class TcpoolRead : public testing::PoolReadTest {
 protected:
  // The ttl of 300 differs from the default 3600, so a test can tell that the value came from the
  // answer.
  json rrset(json rdata, json profile) {
    return {{"ownerName", "pool1.zone1."},
            {"rrtype", "A"},
            {"ttl", 300},
            {"rdata", rdata},
            {"profile", profile}};
  }
  // The description and runProbes differ from what tcPool plans, again so that a value left over
  // from state is noticed. `extra` adds or replaces top-level members.
  json tcProfile(json infos, json extra = json::object()) {
    json p = {{"@context", TCContext()},
              {"description", "from service"},
              {"runProbes", false},
              {"actOnProbes", true},
              {"rdataInfo", infos}};
    p.update(extra);
    return p;
  }
  // Backup record and max_to_lb are set here while tcProfile leaves them out by default, so
  // reading has something to clear.
  schema::ResourceData state() {
    return tcPool({{{"host", Str("192.0.2.1")}}}, {{"backup_record_rdata", Str("192.0.2.50")},
                                                   {"backup_record_failover_delay", Int(7)},
                                                   {"max_to_lb", Int(4)}});
  }
};

TEST_F(TcpoolRead, WritesAttributesFromTheService) {
  const json info = {
      {"state", "NORMAL"}, {"runProbes", true}, {"priority", 1}, {"threshold", 1}, {"weight", 8}};
  // Three hosts but two infos, so the state ends up with two blocks, as in the zip test.
  Answer(200, ListingOf({rrset({"192.0.2.1", "192.0.2.2", "192.0.2.3"}, tcProfile({info, info}))}));
  auto d = state();
  d.SetId("pool1.zone1.");
  auto st = resourceKestovarTcpoolRead(d, Meta());
  ASSERT_TRUE(st.ok()) << st.error().message();
  EXPECT_EQ(d.Id(), "pool1.zone1.");
  EXPECT_EQ(d.GetInt("ttl"), 300);
  EXPECT_EQ(d.GetString("hostname"), "pool1.zone1.");
  EXPECT_EQ(d.GetString("description"), "from service");
  EXPECT_FALSE(d.GetBool("run_probes"));
  // The state had 4; a profile without maxToLB must reset it to 0 and not keep the old number.
  EXPECT_EQ(d.GetInt("max_to_lb"), 0);
  // The service's profile lost the backup record: the state no longer claims it.
  EXPECT_EQ(d.GetString("backup_record_rdata"), "");
  EXPECT_EQ(d.GetInt("backup_record_failover_delay"), 0);
  auto blocks = d.GetSet("rdata").List();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].AsMap().at("host").AsString(), "192.0.2.2");
  EXPECT_EQ(blocks[1].AsMap().at("weight").AsInt(), 8);
  // Checks the path that was asked for: zone, type A and the plain name, with paging starting at
  // offset 0.
  EXPECT_EQ(transport_->ServiceRequests().at(0).url,
            "https://api.test/v1/zones/zone1./rrsets/A/pool1?offset=0");
}

// Whether a delay survives depends on the prior state. With a backup record there and none in the
// answer, both attributes are cleared; with a delay alone, 7 stays, since clearing it would
// produce a difference on every plan.
TEST_F(TcpoolRead, BackupRecordFollowsTheService) {
  const json info = {
      {"state", "NORMAL"}, {"runProbes", true}, {"priority", 1}, {"threshold", 1}, {"weight", 2}};
  struct Case {
    std::string name;
    json extra;
    Attrs attrs;
    std::string rdata;
    int64_t delay;
  };
  const std::vector<Case> cases = {
      {"kept by the service",
       {{"backupRecord", {{"rdata", "192.0.2.60"}, {"failoverDelay", 9}}}},
       {{"backup_record_rdata", Str("192.0.2.50")}, {"backup_record_failover_delay", Int(7)}},
       "192.0.2.60",
       9},
      {"lost by the service",
       json::object(),
       {{"backup_record_rdata", Str("192.0.2.50")}, {"backup_record_failover_delay", Int(7)}},
       "",
       0},
      {"a delay configured without a record was never sent and stays",
       json::object(),
       {{"backup_record_failover_delay", Int(7)}},
       "",
       7},
  };
  for (const auto& c : cases) {
    Answer(200, ListingOf({rrset({"192.0.2.1"}, tcProfile({info}, c.extra))}));
    auto d = tcPool({{{"host", Str("192.0.2.1")}}}, c.attrs);
    d.SetId("pool1.zone1.");
    auto st = resourceKestovarTcpoolRead(d, Meta());
    ASSERT_TRUE(st.ok()) << st.error().message();
    EXPECT_EQ(d.GetString("backup_record_rdata"), c.rdata) << c.name;
    EXPECT_EQ(d.GetInt("backup_record_failover_delay"), c.delay) << c.name;
  }
}

TEST_F(TcpoolRead, Failures) {
  const json info = {
      {"state", "NORMAL"}, {"runProbes", true}, {"priority", 1}, {"threshold", 1}, {"weight", 2}};
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string error;  // empty: no error and the identifier cleared
  };
  // Just the first error in a 404 body decides whether the pool is gone: 70002 in first place
  // clears the identifier without an error, but in second place it is an ordinary failure reported
  // with the first entry's text. A 200 with an empty listing is an error as well, not a deletion.
  std::vector<Case> cases = {
      {"gone", 404, R"([{"errorCode":70002,"errorMessage":"Data not found."}])", ""},
      {"70002 second", 404,
       R"([{"errorCode":1,"errorMessage":"first"},{"errorCode":70002,"errorMessage":"x"}])",
       "resource not found: GET https://api.test/v1/zones/zone1./rrsets/A/pool1?offset=0: 404 1 "
       "first"},
      {"empty listing", 200, ListingOf({}),
       "resource not found: the service listed no record set for zones/zone1./rrsets/A/pool1"},
      {"no profile", 200,
       ListingOf({{{"ownerName", "pool1.zone1."},
                   {"rrtype", "A"},
                   {"ttl", 300},
                   {"rdata", {"192.0.2.1"}}}}),
       "the record set zones/zone1./rrsets/A/pool1 is a plain record set "
       "without a pool profile, not a traffic-controller pool as kestovar_tcpool manages; manage "
       "it as kestovar_record"},
      {"other pool kind", 200,
       ListingOf(
           {rrset({"192.0.2.1"},
                  {{"@context", testing::RDContext()}, {"order", "FIXED"}, {"description", ""}})}),
       "the record set zones/zone1./rrsets/A/pool1 is a resource-distribution "
       "pool, not a traffic-controller pool as kestovar_tcpool manages; manage it as "
       "kestovar_rdpool"},
      {"unknown member", 200, ListingOf({rrset({"192.0.2.1"}, tcProfile({info}, {{"foo", 1}}))}),
       "RRSet.profile could not be unmarshalled: 1 error(s) decoding:\n\n* '' has invalid keys: "
       "foo\n"},
      {"more infos than rdata", 200,
       ListingOf({rrset({"192.0.2.1"}, tcProfile({info, info, info}))}),
       "RRSet.profile.rdataInfo has 3 elements but the record set has only 1 rdata"},
  };
  for (const auto& c : cases) {
    Answer(c.status, c.body);
    auto d = state();
    d.SetId("pool1.zone1.");
    auto st = resourceKestovarTcpoolRead(d, Meta());
    // Whole messages are compared, including the resource type they direct the user to for a plain
    // record set or another kind of pool.
    EXPECT_EQ(st.ok() ? "" : st.error().message(), c.error) << c.name;
    // A failed read must keep the identifier, because clearing it is how the read reports that the
    // pool no longer exists.
    EXPECT_EQ(d.Id(), c.error.empty() ? "" : "pool1.zone1.") << c.name;
  }
}

}  // namespace
}  // namespace kestovar
