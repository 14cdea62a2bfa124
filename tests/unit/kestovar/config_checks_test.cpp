/*
 * Builds configurations in memory, hands them to the check functions for two kinds of pool, for
 * records and for probes, and compares the diagnostics that come back. The values are made with
 * each resource's own schema through the helpers of pool_fixture.h, except in the probe test,
 * which makes a bare object. Nothing here talks to a service: a value goes in and a Diagnostics
 * list comes out. The tests read severity, summary, detail and attribute, mostly through two
 * helpers that render a diagnostic as one line of text. Several tests add a catch-all record just
 * to keep an unrelated warning out of the result.
 */
#include "kestovar/checks/config_checks.h"

#include <gtest/gtest.h>

#include "kestovar/checks/pool_checks.h"
#include "kestovar/resources/resource_kestovar_dirpool.h"
#include "kestovar/resources/resource_kestovar_record.h"
#include "kestovar/resources/resource_kestovar_tcpool.h"
#include "pool_fixture.h"

namespace kestovar {
namespace {

using schema::Diagnostics;
using schema::Path;
using schema::SchemaMap;
using schema::Severity;
using schema::Value;
using testing::BlockList;
using testing::BlockSet;
using testing::Bool;
using testing::Inner;
using testing::Int;
using testing::Obj;
using testing::Str;
using testing::StringSet;

// What the diagnostics say, one line each: "W summary | detail" or "E summary | detail".
std::vector<std::string> lines(const Diagnostics& diags) {
  std::vector<std::string> out;
  for (const auto& d : diags) {
    // The separator is dropped when the detail is empty, so such a diagnostic renders as "E
    // summary" alone. The record test compares whole lines and depends on this.
    out.push_back(std::string(d.severity == Severity::kError ? "E " : "W ") + d.summary +
                  (d.detail.empty() ? "" : " | " + d.detail));
  }
  return out;
}

// Searches inside one rendered line at a time, so a text split between two diagnostics is not
// found. A text that starts with "E " or "W " and runs on into the summary also pins the severity,
// because the letter is part of the line.
bool mentions(const Diagnostics& diags, const std::string& text) {
  for (const auto& l : lines(diags)) {
    if (l.find(text) != std::string::npos) return true;
  }
  return false;
}

// Holds the pool's schema and the nested block schemas the builders need. Each nested member is
// looked up in one declared above it, and C++ initialises members in declaration order, so moving
// rdata_ below geo_ or ip_ would read a reference that is not bound yet.
class DirpoolChecks : public ::testing::Test {
 protected:
  const SchemaMap schema_ = resourceKestovarDirpool().schema;
  const SchemaMap& rdata_ = Inner(schema_, "rdata");
  const SchemaMap& geo_ = Inner(rdata_, "geo_info");
  const SchemaMap& ip_ = Inner(rdata_, "ip_info");
  const SchemaMap& address_ = Inner(ip_, "ips");

  // Gives a list with exactly one geo_info block. A test that wants two blocks has to take the
  // elements out of two such lists and join them.
  Value geo(const std::string& name, std::vector<std::string> codes) {
    return BlockList(geo_, {{{"name", Str(name)}, {"codes", StringSet(codes)}}});
  }
  Value ip(const std::string& name, std::vector<std::map<std::string, Value>> ips) {
    return BlockList(ip_, {{{"name", Str(name)}, {"ips", BlockSet(address_, std::move(ips))}}});
  }
  // Sets neither conflict_resolve nor no_response. A test that needs another attribute takes the
  // entries of this object, adds to them and wraps the result again.
  Value pool(std::vector<std::map<std::string, Value>> records, std::string type = "A") {
    return Obj(schema_, {{"zone", Str("example.com.")},
                         {"name", Str("pool")},
                         {"type", Str(type)},
                         {"description", Str("d")},
                         {"rdata", BlockSet(rdata_, std::move(records))}});
  }
};

TEST_F(DirpoolChecks, GroupsThatOverlapOrLeaveRequestersOut) {
  struct Case {
    std::string name;
    std::vector<std::map<std::string, Value>> records;
    std::vector<std::string> expected;  // substrings of warnings; none: no warning
  };
  // Every case but the last carries this flag on one record. Without it the check warns that other
  // requesters have no group, and the first case, which expects no diagnostics, would fail.
  const Value fallback = Bool(true);
  const Case cases[] = {
      {"disjoint groups and a fallback",
       {{{"host", Str("10.0.0.1")}, {"geo_info", geo("eu", {"DE", "FR"})}},
        {{"host", Str("10.0.0.2")}, {"geo_info", geo("us", {"US"})}},
        {{"host", Str("10.0.0.3")}, {"ip_info", ip("a", {{{"cidr", Str("192.0.2.0/25")}}})}},
        {{"host", Str("10.0.0.4")},
         {"ip_info", ip("b", {{{"start", Str("192.0.2.128")}, {"end", Str("192.0.2.255")}}})}},
        {{"host", Str("10.0.0.9")}, {"all_non_configured", fallback}}},
       {}},
      {"a region code in two groups",
       {{{"host", Str("10.0.0.1")}, {"geo_info", geo("eu", {"DE", "FR"})}},
        {{"host", Str("10.0.0.2")}, {"geo_info", geo("dach", {"de", "AT"})}},
        {{"host", Str("10.0.0.9")}, {"all_non_configured", fallback}}},
       {"the region code DE is in 2 geo groups",
        "the geo group \"eu\" of rdata \"10.0.0.1\" and the geo group \"dach\" of rdata "
        "\"10.0.0.2\""}},
      {"a CIDR block holding another group's address",
       {{{"host", Str("10.0.0.1")}, {"ip_info", ip("net", {{{"cidr", Str("192.0.2.0/24")}}})}},
        {{"host", Str("10.0.0.2")}, {"ip_info", ip("one", {{{"address", Str("192.0.2.7")}}})}},
        {{"host", Str("10.0.0.9")}, {"all_non_configured", fallback}}},
       {"IP addresses 192.0.2.0/24 and 192.0.2.7 overlap", "the IP group \"one\""}},
      {"ranges that overlap, IPv6",
       {{{"host", Str("10.0.0.1")},
         {"ip_info", ip("x", {{{"start", Str("2001:db8::1")}, {"end", Str("2001:db8::ff")}}})}},
        {{"host", Str("10.0.0.2")}, {"ip_info", ip("y", {{{"cidr", Str("2001:db8::80/121")}}})}},
        {{"host", Str("10.0.0.9")}, {"all_non_configured", fallback}}},
       {"2001:db8::1-2001:db8::ff and 2001:db8::80/121 overlap"}},
      {"no group for all other requesters",
       {{{"host", Str("10.0.0.1")}, {"geo_info", geo("eu", {"DE"})}}},
       {"no group for all other requesters"}},
  };
  for (const auto& c : cases) {
    auto diags = CheckDirpoolConfig(pool(c.records));
    // The message indexes the first line, which works because it is evaluated only when the
    // expectation fails, and then there is at least one diagnostic.
    if (c.expected.empty()) {
      EXPECT_TRUE(diags.empty()) << c.name << ": " << lines(diags)[0];
    }
    // Checks presence only, so a further warning does not fail a case here. The loop after it
    // still holds each diagnostic to the warning severity and to the rdata attribute.
    for (const auto& text : c.expected) {
      EXPECT_TRUE(mentions(diags, text)) << c.name << ": " << text;
    }
    for (const auto& d : diags) {
      EXPECT_EQ(d.severity, Severity::kWarning) << c.name;
      EXPECT_EQ(d.attribute, Path::Root("rdata")) << c.name;
    }
  }
}

TEST_F(DirpoolChecks, BlocksAllowedOnceAreRefusedWithTheOperationsText) {
  const SchemaMap& none = Inner(schema_, "no_response");
  // Both lists hold one block, so element 0 of each gives a geo_info value with two blocks, one
  // more than is allowed.
  Value two_geo = Value::List(schema::ObjectType(geo_),
                              {geo("a", {"DE"}).Elements()[0], geo("b", {"FR"}).Elements()[0]});
  std::map<std::string, Value> attrs =
      pool({{{"host", Str("10.0.0.1")}, {"geo_info", two_geo}, {"all_non_configured", Bool(true)}}})
          .Entries();
  attrs["no_response"] = BlockList(none, {{}, {}});
  // Both counts are reported from one call. Building the record set with makeDirpoolRRSetResource
  // instead stops at one error with the same wording, as the dirpool tests show.
  auto diags = CheckDirpoolConfig(Value::Object(attrs));
  EXPECT_TRUE(mentions(diags, "E geo_info: only 0 or 1 blocks alowed, got: 2"));
  EXPECT_TRUE(mentions(diags, "E no_response: only 0 or 1 blocks alowed, got: 2"));
}

TEST_F(DirpoolChecks, HostsAreRecordDataOfThePoolsType) {
  // With type AAAA the host 2001:db8::1 fits and "x" does not. The catch-all flag on the first
  // record keeps the warning about other requesters away, so exactly one diagnostic remains, and
  // it is a warning, not an error.
  auto diags = CheckDirpoolConfig(pool(
      {{{"host", Str("2001:db8::1")}, {"all_non_configured", Bool(true)}}, {{"host", Str("x")}}},
      "AAAA"));
  ASSERT_EQ(lines(diags).size(), 1u) << lines(diags)[0];
  EXPECT_EQ(diags[0].severity, Severity::kWarning);
  EXPECT_EQ(diags[0].summary,
            "kestovar_dirpool: rdata host \"x\" is not an IPv6 address (as in 2001:db8::1), as an "
            "AAAA record needs");
}

// What the service would merge or read one way only is refused before any request.
TEST_F(DirpoolChecks, AnAddressBlockNamesItsAddressesOneWay) {
  struct Case {
    std::map<std::string, Value> block;
    std::string error;  // "" for none
  };
  // start and end count together as one way to name addresses, so the pair passes. An error arises
  // when two ways meet in one block, such as cidr with address, and its text lists the ways that
  // were set, with the pair written as start/end.
  const Case cases[] = {
      {{{"cidr", Str("192.0.2.0/24")}}, ""},
      {{{"start", Str("192.0.2.1")}, {"end", Str("192.0.2.9")}}, ""},
      {{{"cidr", Str("192.0.2.0/24")}, {"address", Str("192.0.2.7")}},
       "E kestovar_dirpool: an ips block of the IP group \"net\" of rdata \"10.0.0.1\" sets cidr "
       "and address"},
      {{{"address", Str("192.0.2.7")}, {"start", Str("192.0.2.1")}, {"end", Str("192.0.2.9")}},
       "sets address and start/end"},
  };
  for (const auto& c : cases) {
    // The IP group and the catch-all flag sit on the same record, which is enough to silence the
    // warning about other requesters. The cases without an error rely on that, as they expect an
    // empty result.
    auto diags = CheckDirpoolConfig(pool({{{"host", Str("10.0.0.1")},
                                           {"ip_info", ip("net", {c.block})},
                                           {"all_non_configured", Bool(true)}}}));
    if (c.error.empty()) {
      EXPECT_TRUE(diags.empty()) << lines(diags)[0];
    } else {
      EXPECT_TRUE(mentions(diags, c.error)) << c.error << "\n"
                                            << ::testing::PrintToString(lines(diags));
    }
  }
}

TEST(TcpoolChecks, FailoverWithoutBackupAndNoActiveRecord) {
  const SchemaMap schema = resourceKestovarTcpool().schema;
  const SchemaMap& rdata = Inner(schema, "rdata");
  // Takes the backup as a Value and not as a string, so that a test can pass a typed null for a
  // pool with no backup record.
  auto config = [&](std::vector<std::map<std::string, Value>> records, Value backup) {
    return Obj(schema, {{"zone", Str("example.com.")},
                        {"name", Str("pool")},
                        {"description", Str("d")},
                        {"backup_record_rdata", backup},
                        {"rdata", BlockSet(rdata, std::move(records))}});
  };
  const Value none = Value::Null(schema::Type::String());
  auto quiet = TcpoolWarnings(config({{{"host", Str("10.0.0.1")}}}, none));
  EXPECT_TRUE(quiet.empty());

  // The same delay of 5 is tried without and with a backup record. It draws a warning only in the
  // first run, and the detail names the record that sets it.
  auto delay =
      TcpoolWarnings(config({{{"host", Str("10.0.0.1")}, {"failover_delay", Int(5)}}}, none));
  ASSERT_EQ(delay.size(), 1u);
  EXPECT_EQ(delay[0].summary, "kestovar_tcpool: a failover delay without a backup record");
  EXPECT_NE(delay[0].detail.find("rdata \"10.0.0.1\""), std::string::npos) << delay[0].detail;
  EXPECT_TRUE(TcpoolWarnings(config({{{"host", Str("10.0.0.1")}, {"failover_delay", Int(5)}}},
                                    Str("10.0.0.9")))
                  .empty());

  // The state is compared without regard to case: "INACTIVE" and "inactive" both count, so all
  // records are inactive and one warning follows. Below, a second record with no state at all is
  // enough to prevent it.
  auto inactive = TcpoolWarnings(config({{{"host", Str("10.0.0.1")}, {"state", Str("INACTIVE")}},
                                         {{"host", Str("10.0.0.2")}, {"state", Str("inactive")}}},
                                        Str("10.0.0.9")));
  ASSERT_EQ(inactive.size(), 1u);
  EXPECT_EQ(inactive[0].summary, "kestovar_tcpool: every record is forced inactive");
  EXPECT_TRUE(TcpoolWarnings(config({{{"host", Str("10.0.0.1")}, {"state", Str("INACTIVE")}},
                                     {{"host", Str("10.0.0.2")}}},
                                    Str("10.0.0.9")))
                  .empty());

  // The blocks differ in weight, 2 and 4, but the shared host alone makes them duplicates.
  auto twice = CheckTcpoolConfig(config({{{"host", Str("10.0.0.1")}, {"weight", Int(2)}},
                                         {{"host", Str("10.0.0.1")}, {"weight", Int(4)}}},
                                        Str("10.0.0.9")));
  EXPECT_TRUE(mentions(twice, "E kestovar_tcpool: rdata host \"10.0.0.1\" is in two blocks"))
      << ::testing::PrintToString(lines(twice));

  // One call reports both addresses: 300 is above 255, the limit of an IPv4 octet, and "backup" is
  // a name. Here a bad host is an error, while the directional pool check above only warns about
  // one.
  auto bad = CheckTcpoolConfig(config({{{"host", Str("10.0.0.300")}}}, Str("backup")));
  EXPECT_TRUE(mentions(bad, "E kestovar_tcpool: rdata host \"10.0.0.300\" is not an IPv4"));
  EXPECT_TRUE(mentions(bad, "E kestovar_tcpool: backup_record_rdata \"backup\" is not an IPv4"));
}

TEST(RecordConfigChecks, NameTheAttributeAndTheValue) {
  const SchemaMap schema = resourceKestovarRecord().schema;
  // The ttl is passed as text, which lets a test use forms that an integer could not hold, such as
  // "0300".
  auto config = [&](const std::string& type, std::vector<std::string> rdata, std::string ttl) {
    return Obj(schema, {{"zone", Str("example.com.")},
                        {"name", Str("www")},
                        {"type", Str(type)},
                        {"ttl", Str(ttl)},
                        {"rdata", StringSet(rdata)}});
  };
  auto diags = CheckRecordConfig(config("CNAME", {"a.example.com.", "b.example.com."}, "-1"));
  // The whole list is compared, so the order counts, ttl before rdata, and an extra diagnostic
  // would fail the test. The upper bound, 2147483647, is 2^31 - 1.
  EXPECT_EQ(lines(diags), (std::vector<std::string>{
                              "E kestovar_record: ttl \"-1\" is outside 0 to 2147483647 seconds",
                              "E kestovar_record: rdata of type CNAME holds 2 targets; a CNAME "
                              "record set holds exactly one, and no other data"}));
  EXPECT_EQ(diags[0].attribute, Path::Root("ttl"));
  EXPECT_EQ(diags[1].attribute, Path::Root("rdata"));
  // One target is the number a CNAME set must hold, and the leading zero in "0300" draws no
  // diagnostic.
  EXPECT_TRUE(CheckRecordConfig(config("CNAME", {"a.example.com."}, "0300")).empty());

  // While the type is unknown there is no record format to hold the data against, so even "not an
  // address" passes without a diagnostic. The zone, name and ttl are left out as well and draw
  // none either.
  Value unknown = Obj(schema, {{"type", Value::Unknown(schema::Type::String())},
                               {"rdata", StringSet({"not an address"})}});
  EXPECT_TRUE(CheckRecordConfig(unknown).empty());
}

TEST(ProbeChecks, TheDetailsBlockOnce) {
  // Two empty blocks suffice, as the count alone is refused. The resource name and the block name
  // are arguments of the check, and both turn up in the summary, behind a prefix that the pool
  // checks do not use.
  Value two = Value::Object({{"ping_probe", Value::List(schema::Type::Object({}),
                                                        {Value::Object({}), Value::Object({})})}});
  auto diags = CheckProbeConfig("kestovar_probe_ping", "ping_probe", two);
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0].summary,
            "Could not load kestovar_probe_ping configuration: ping_probe: only 0 or 1 blocks "
            "alowed, got: 2");
  EXPECT_EQ(diags[0].attribute, Path::Root("ping_probe"));
}

}  // namespace
}  // namespace kestovar
