/*
 * Exercises PlanObject and RequiresReplace directly, without a provider. planPool turns a
 * configuration and an optional prior state into a plan, and applied fills in the computed values
 * so that the result can act as the prior of the next plan. The tests pin down which source wins
 * for each attribute: configuration, prior state, environment or default. They also cover which
 * changes force a replacement and how many hash calls a large set may cost.
 */
#include "schema/framework/plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "fixture.h"

namespace schema {
namespace {

using fixture::Attr;
using fixture::Int;
using fixture::Obj;
using fixture::PoolConfig;
using fixture::PoolSchema;
using fixture::ProbeList;
using fixture::ProbeSchema;
using fixture::Rdata;
using fixture::RdataSet;
using fixture::Str;

// Without a prior this plans a create. Diagnostics count as failures here, so tests that use the
// helper need a configuration that plans without complaint.
Value planPool(const Value& config, const Value& prior = Value()) {
  Diagnostics diags;
  Value planned = PlanObject(PoolSchema(), config, prior, diags);
  EXPECT_TRUE(diags.empty());
  EXPECT_EQ(planned.type(), ObjectType(PoolSchema()));
  return planned;
}

// What an apply would have stored for `planned`: unknowns filled as a service would.
Value applied(const Value& planned) {
  // Works on a copy of the entries, so the plan passed in can still be compared afterwards.
  std::map<std::string, Value> attrs = planned.Entries();
  attrs["id"] = Str("pool.zone1.");
  attrs["hostname"] = Str("pool.zone1.");
  return Value::Object(attrs);
}

TEST(Plan, CreateFillsDefaultsKeepsConfigAndMakesComputedUnknown) {
  // The unknown description stands for a value that is settled only at apply time. It must pass
  // through as unknown, without being replaced or rejected.
  Value config = PoolConfig(
      {{"description", Value::Unknown(Type::String())},
       {"order", Str("FIXED")},
       {"probe",
        ProbeList({Obj(ProbeSchema(), {{"agents", Value::Null(Type::List(Type::String()))}})})}});
  Value planned = planPool(config);
  EXPECT_EQ(Attr(planned, "zone"), Str("zone1."));
  EXPECT_EQ(Attr(planned, "order"), Str("FIXED"));
  EXPECT_EQ(Attr(planned, "ttl"), Int(3600));
  EXPECT_TRUE(Attr(planned, "description").IsUnknown());
  EXPECT_TRUE(Attr(planned, "max").IsNull());
  EXPECT_TRUE(Attr(planned, "hostname").IsUnknown());
  EXPECT_TRUE(Attr(planned, "id").IsUnknown());
  // Defaults reach into set elements: the configured record had only a host, and the planned one
  // also has weight 2 and state NORMAL.
  EXPECT_EQ(Attr(planned, "rdata"),
            RdataSet({Rdata("192.0.2.1", {{"weight", Int(2)}, {"state", Str("NORMAL")}})}));
  EXPECT_EQ(Attr(planned, "probe.0.interval"), Int(60));
  // agents has no default, so an explicit null inside a block stays null, while interval beside it
  // becomes 60.
  EXPECT_TRUE(Attr(planned, "probe.0.agents").IsNull());
}

TEST(Plan, ReplanOfAppliedStateIsTheSameObject) {
  Value config = PoolConfig({{"probe", ProbeList({Obj(ProbeSchema(), {})})}});
  Value prior = applied(planPool(config));
  Value planned = planPool(config, prior);
  // The prior already holds the defaults and computed values, so planning the same configuration
  // again must add and remove nothing.
  EXPECT_EQ(planned, prior);
  EXPECT_EQ(planPool(config, prior), planned);
}

TEST(Plan, UpdateKeepsComputedValuesAndResetsRemovedValuesToTheirDefault) {
  Value prior = applied(planPool(PoolConfig({{"order", Str("FIXED")}, {"ttl", Int(300)}})));
  // order was FIXED and is now absent from the configuration. It falls back to ROUND_ROBIN and
  // does not keep the prior value; hostname and id are computed and do keep theirs.
  Value planned = planPool(PoolConfig({{"ttl", Int(600)}}), prior);
  EXPECT_EQ(Attr(planned, "ttl"), Int(600));
  EXPECT_EQ(Attr(planned, "order"), Str("ROUND_ROBIN"));
  EXPECT_EQ(Attr(planned, "hostname"), Str("pool.zone1."));
  EXPECT_EQ(Attr(planned, "id"), Str("pool.zone1."));
}

TEST(Plan, RequiresReplaceListsForceNewPaths) {
  Value config = PoolConfig({{"probe", ProbeList({Obj(ProbeSchema(), {{"region", Str("eu")}})})}});
  Value prior = applied(planPool(config));
  Value changed = planPool(PoolConfig({{"zone", Str("zone2.")}}), prior);
  // Two changes force a replacement: the zone, and the region that disappears together with the
  // probe block. The comparison depends on order, with the probe path first.
  std::vector<Path> want = {Path::Root("probe").Index(0).Attr("region"), Path::Root("zone")};
  EXPECT_EQ(RequiresReplace(PoolSchema(), prior, changed, false), want);
  // With the last argument true, rdata and ttl are listed although neither differs between the two
  // states. The computed-only hostname is still left out.
  auto all = RequiresReplace(PoolSchema(), prior, changed, true);
  EXPECT_NE(std::find(all.begin(), all.end(), Path::Root("rdata")), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), Path::Root("ttl")), all.end());
  EXPECT_EQ(std::find(all.begin(), all.end(), Path::Root("hostname")), all.end());
}

TEST(Plan, SetBlocksNamedAsAWholeWhenAForceNewFieldChanges) {
  SchemaMap inner = {{"key", {.type = ValueType::kString, .required = true, .force_new = true}},
                     {"note", {.type = ValueType::kString, .optional = true}}};
  SchemaMap s = {
      {"item",
       {.type = ValueType::kSet, .optional = true, .elem = ElemOf(Resource{.schema = inner})}}};
  Type t = ObjectType(inner);
  auto obj = [&](const char* key, const char* note) {
    return Value::Object({{"key", Str(key)}, {"note", Str(note)}});
  };
  auto state = [&](std::vector<Value> items) {
    return Value::Object({{"item", Value::Set(t, items)}});
  };
  // The note changes from x to y but does not force replacement, so the list is empty although the
  // element as a whole differs.
  EXPECT_TRUE(RequiresReplace(s, state({obj("a", "x")}), state({obj("a", "y")}), false).empty());
  // Set elements have no index to put into a path, so a changed key is reported as the path of the
  // whole set, item.
  EXPECT_EQ(RequiresReplace(s, state({obj("a", "x")}), state({obj("b", "x")}), false),
            std::vector<Path>{Path::Root("item")});
}

TEST(Plan, SetBlockElementsFindTheirPriorElementByCodeOnce) {
  int hashes = 0;
  SchemaMap inner = {
      {"key", {.type = ValueType::kString, .required = true}},
      {"note", {.type = ValueType::kString, .optional = true, .default_value = "n"}}};
  SchemaMap s = {{"item",
                  {.type = ValueType::kSet,
                   .optional = true,
                   .elem = ElemOf(Resource{.schema = inner}),
                   .set = [&](const Datum& d) {
                     // Counts the calls through a reference, so `hashes` must live as long as the
                     // schema that holds this function.
                     ++hashes;
                     return HashString(d.AsMap().at("key").AsString());
                   }}}};
  Type t = ObjectType(inner);
  std::vector<Value> configured, stored;
  for (int i = 0; i < 400; ++i) {
    std::string key = "k" + std::to_string(i);
    // Configured notes are null and stored ones are "n". The plan equals the prior only if the
    // default is filled in and each element finds its counterpart.
    configured.push_back(Value::Object({{"key", Str(key)}, {"note", Value::Null(Type::String())}}));
    stored.push_back(Value::Object({{"key", Str(key)}, {"note", Str("n")}}));
  }
  Value prior = Value::Object({{"item", Value::Set(t, stored)}});
  Diagnostics diags;
  Value planned = PlanObject(s, Value::Object({{"item", Value::Set(t, configured)}}), prior, diags);
  EXPECT_EQ(planned, prior);
  // One call for each configured and each prior element makes 800. Comparing 400 elements pairwise
  // would need up to 160000, so this bound catches a return to quadratic matching.
  EXPECT_LE(hashes, 2 * 400);
}

TEST(Plan, EnvironmentDefaultsAndNullConfigInBlocks) {
  SchemaMap s = {{"region",
                  {.type = ValueType::kString,
                   .required = true,
                   .default_value = "eu",
                   .env_default = "FWTEST_REGION"}},
                 {"rdata", PoolSchema().at("rdata")}};
  // The required rdata block is null here. Planning turns it into an empty set and reports
  // nothing.
  Value config = Value::Object(
      {{"region", Value::Null(Type::String())}, {"rdata", Value::Null(s.at("rdata").HostType())}});
  Diagnostics diags;
  // With the variable set, "us" wins over the default "eu". The variable belongs to the whole
  // process, so it is removed again before the second plan.
  setenv("FWTEST_REGION", "us", 1);
  Value planned = PlanObject(s, config, Value(), diags);
  EXPECT_EQ(Attr(planned, "region"), Str("us"));
  EXPECT_EQ(Attr(planned, "rdata"), RdataSet({}));
  unsetenv("FWTEST_REGION");
  // The same schema object now yields "eu", which shows that the environment is consulted on each
  // plan and not stored when the schema is built.
  EXPECT_EQ(Attr(PlanObject(s, config, Value(), diags), "region"), Str("eu"));
  EXPECT_TRUE(diags.empty());
}

}  // namespace
}  // namespace schema
