/*
 * Covers the pool resource in both directions: planned attributes turned into a record set, and a
 * service answer written back into resource data. The read tests queue a reply with Answer, call
 * resourceKestovarRdpoolRead on data from rdPool, and compare the attributes afterwards. The
 * schema's validators are called directly, without a resource.
 */
#include "kestovar/resources/resource_kestovar_rdpool.h"

#include <gtest/gtest.h>

#include "pool_fixture.h"

namespace kestovar {
namespace {

using nlohmann::json;
using testing::ListingOf;
using testing::RDContext;
using testing::Str;
using testing::StringSet;
using Attrs = std::map<std::string, schema::Value>;

// Built once and kept for the life of the process, so tests can hold references into it, as the
// validator test does.
const schema::SchemaMap& rdSchema() {
  static const schema::SchemaMap s = resourceKestovarRdpool().schema;
  return s;
}

// emplace leaves an existing key alone, so attributes passed by the caller win over these
// defaults. Passing an empty "rdata" set, for example, really yields a pool with no addresses.
schema::ResourceData rdPool(Attrs more = {}) {
  more.emplace("zone", Str("zone1."));
  more.emplace("name", Str("pool1"));
  more.emplace("rdata", StringSet({"192.0.2.1", "192.0.2.2", "192.0.2.3"}));
  return testing::Planned(rdSchema(), more);
}

TEST(RdpoolRecordSet, BuiltFromAttributes) {
  struct Case {
    std::string name;
    Attrs attrs;
    json profile;
  };
  std::vector<Case> cases = {
      {"defaults", {}, {{"@context", RDContext()}, {"order", "ROUND_ROBIN"}, {"description", ""}}},
      {"given",
       {{"order", Str("FIXED")}, {"description", Str("web")}},
       {{"@context", RDContext()}, {"order", "FIXED"}, {"description", "web"}}},
  };
  for (const auto& c : cases) {
    auto r = newRRSetResourceFromRdpool(rdPool(c.attrs));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->Profile, c.profile) << c.name;
    // Addresses come out in the set's own order, not the order given: .1, .2, .3 becomes .2, .1,
    // .3. Type and TTL below aren't supplied by rdPool, so "A" and 3600 are filled in on the way.
    EXPECT_EQ(r->RData, (std::vector<std::string>{"192.0.2.2", "192.0.2.1", "192.0.2.3"}))
        << c.name;
    EXPECT_EQ(r->RRType, "A") << c.name;
    EXPECT_EQ(r->TTL, 3600) << c.name;
    EXPECT_EQ(r->ID(), "pool1.zone1.") << c.name;
  }
  // An empty set becomes an absent value rather than an empty list, which is why has_value is
  // checked.
  auto empty = newRRSetResourceFromRdpool(rdPool({{"rdata", StringSet({})}}));
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty->RData.has_value());
}

// Order names are case-sensitive. The description limit is inclusive: 255 characters pass and 256
// fail, with the whole value repeated in the message.
TEST(RdpoolSchema, ValidatorsGiveTheirMessages) {
  const auto& order = rdSchema().at("order").validate;
  const auto& description = rdSchema().at("description").validate;
  const std::string d255(255, 'd');
  const std::string d256(256, 'd');
  struct Case {
    const schema::ValidateFunc& validate;
    std::string key;
    std::string value;
    std::vector<std::string> errors;
  };
  std::vector<Case> cases = {
      {order, "order", "ROUND_ROBIN", {}},
      {order, "order", "FIXED", {}},
      {order, "order", "RANDOM", {}},
      {order,
       "order",
       "round_robin",
       {"expected order to be one of [ROUND_ROBIN FIXED RANDOM], got round_robin"}},
      {description, "description", "", {}},
      {description, "description", d255, {}},
      {description,
       "description",
       d256,
       {"expected length of description to be in the range (0 - 255), got " + d256}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.validate(c.value, c.key).errors, c.errors) << c.key << " " << c.value.size();
  }
}

class RdpoolRead : public testing::PoolReadTest {
 protected:
  // TTL and addresses differ from those planned by rdPool (3600 and .1 to .3), so finding them
  // after a read proves they came from the reply.
  json rrset(json profile) {
    return {{"ownerName", "pool1.zone1."},
            {"rrtype", "A"},
            {"ttl", 300},
            {"rdata", {"192.0.2.9", "192.0.2.8"}},
            {"profile", profile}};
  }
};

TEST_F(RdpoolRead, WritesAttributesFromTheService) {
  Answer(200, ListingOf({rrset(
                  {{"@context", RDContext()}, {"order", "WEIGHTED"}, {"description", "svc"}})}));
  auto d = rdPool();
  d.SetId("pool1.zone1.");
  auto st = resourceKestovarRdpoolRead(d, Meta());
  ASSERT_TRUE(st.ok()) << st.error().message();
  EXPECT_EQ(d.Id(), "pool1.zone1.");
  EXPECT_EQ(d.GetInt("ttl"), 300);
  EXPECT_EQ(d.GetString("hostname"), "pool1.zone1.");
  // The order validator doesn't list "WEIGHTED", yet the read stores it as received: validation
  // applies to configuration, not to what the service reports.
  EXPECT_EQ(d.GetString("order"), "WEIGHTED");
  EXPECT_EQ(d.GetString("description"), "svc");
  EXPECT_EQ(stringsOfSet(d.GetSet("rdata")), (std::vector<std::string>{"192.0.2.8", "192.0.2.9"}));
}

// Only the 404 reply counts as the pool being gone, clearing the identifier without an error. An
// empty listing with status 200 is an error and keeps the identifier, as do record sets of the
// wrong kind, whose messages name the resource to use instead.
TEST_F(RdpoolRead, Failures) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string error;  // empty: no error and the identifier cleared
    bool hostname_written;
  };
  std::vector<Case> cases = {
      {"gone", 404, R"([{"errorCode":70002,"errorMessage":"Data not found."}])", "", false},
      {"empty listing", 200, ListingOf({}),
       "resource not found: the service listed no record set for zones/zone1./rrsets/A/pool1",
       false},
      {"no profile", 200,
       ListingOf({{{"ownerName", "pool1.zone1."}, {"rrtype", "A"}, {"ttl", 300}}}),
       "the record set zones/zone1./rrsets/A/pool1 is a plain record set "
       "without a pool profile, not a resource-distribution pool as kestovar_rdpool manages; "
       "manage it as kestovar_record",
       false},
      {"other pool kind", 200,
       ListingOf({rrset({{"@context", testing::TCContext()},
                         {"description", ""},
                         {"runProbes", true},
                         {"actOnProbes", true},
                         {"rdataInfo", json::array()}})}),
       "the record set zones/zone1./rrsets/A/pool1 is a traffic-controller "
       "pool, not a resource-distribution pool as kestovar_rdpool manages; manage it as "
       "kestovar_tcpool",
       false},
  };
  for (const auto& c : cases) {
    // Each row gets a new reply and fresh data, so nothing written by one case can hide a result
    // of the next.
    Answer(c.status, c.body);
    auto d = rdPool();
    d.SetId("pool1.zone1.");
    auto st = resourceKestovarRdpoolRead(d, Meta());
    EXPECT_EQ(st.ok() ? "" : st.error().message(), c.error) << c.name;
    EXPECT_EQ(d.Id(), c.error.empty() ? "" : "pool1.zone1.") << c.name;
    EXPECT_EQ(d.GetString("hostname"), c.hostname_written ? "pool1.zone1." : "") << c.name;
    // The "no profile" and "other pool kind" replies carry a TTL of 300, yet 3600 remains. The
    // kind of record set is therefore checked before any of these attributes is written.
    EXPECT_EQ(d.GetInt("ttl"), 3600) << c.name;
  }
}

}  // namespace
}  // namespace kestovar
