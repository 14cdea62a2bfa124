/*
 * Checks how ResourceData turns host values into plain Datum reads, takes Datum writes, and builds
 * a host value again in State(). Each test makes its own object from a planned value, a prior
 * value, both, or an empty one, over the pool schema of the fixture. Reads by dotted key and
 * writes by attribute name work on the same object, so a write shows in later reads and in
 * State(). State() also depends on the id: with an empty id it gives a null value.
 */
#include "schema/framework/resource_data.h"

#include <gtest/gtest.h>

#include "fixture.h"

namespace schema {
namespace {

using fixture::Attr;
using fixture::Int;
using fixture::Obj;
using fixture::PoolSchema;
using fixture::Rdata;
using fixture::RdataSet;
using fixture::Str;

std::shared_ptr<const SchemaMap> pool() { return std::make_shared<const SchemaMap>(PoolSchema()); }

TEST(ResourceData, GetGivesZeroValuesAndGetOkTellsSetFromZero) {
  Value values = Obj(PoolSchema(), {{"zone", Str("zone1.")},
                                    {"description", Str("")},
                                    {"ttl", Int(300)},
                                    {"hostname", Value::Unknown(Type::String())},
                                    {"rdata", RdataSet({Rdata("a", {{"weight", Int(4)}})})}});
  // One value is passed here, and no write follows, so the reads below show what that value alone
  // gives.
  ResourceData d(pool(), values);
  struct Case {
    std::string key;
    Datum want;
    bool ok;
  };
  // The flag is false for a zero value even when the host set it: description is "" in the value
  // and still gives false. The unknown hostname reads as "" with false. Absent attributes read as
  // the zero of their kind, such as an empty map for labels, while a key outside the schema gives
  // an empty Datum.
  std::vector<Case> cases = {
      {"zone", "zone1.", true},
      {"description", "", false},
      {"order", "", false},
      {"ttl", 300, true},
      {"max", 0, false},
      {"hostname", "", false},
      {"labels", Datum::Map{}, false},
      {"probe", Datum::List{}, false},
      {"tags", Set(), false},
      {"rdata.3904355907.weight", 4, true},
      {"nope", Datum(), false},
  };
  for (const auto& c : cases) {
    auto [got, ok] = d.GetOk(c.key);
    EXPECT_EQ(got.ToString(), c.want.ToString()) << c.key;
    EXPECT_EQ(ok, c.ok) << c.key;
  }
  // The element was built without a state, and the read fills it with "". The number in the key is
  // the CRC-32 of "a", the host, so it addresses the same element whatever its weight or state is.
  Datum::Map element = d.GetSet("rdata").List().at(0).AsMap();
  EXPECT_EQ(element.at("state"), Datum(""));
  EXPECT_EQ(d.GetSet("rdata").Code(element), "3904355907");
}

TEST(ResourceData, SetRejectsValuesThatDoNotFitTheKind) {
  ResourceData d(pool(), Value());
  struct Case {
    std::string key;
    Datum value;
    std::string error;  // empty: accepted
  };
  // A wrong set element is reported under the attribute's name without a position, as for the 2 in
  // tags. The last three rows are accepted: a list for a set, a null for a number, and a block
  // that leaves out attributes.
  std::vector<Case> cases = {
      {"ttl", "300", "ttl: expected a integer value, got a string"},
      {"zone", 1, "zone: expected a string value, got a integer"},
      {"tags", Datum::List{"a", 2}, "tags: expected a string value, got a integer"},
      {"rdata", Datum::List{Datum::Map{{"host", "a"}, {"colour", "red"}}},
       "rdata: the block has no attribute \"colour\""},
      {"rdata", Datum::List{"a"}, "rdata: a nested block needs a map, got a string"},
      {"labels", Datum::List{}, "labels: expected a map value, got a list"},
      {"missing", "x", "Invalid address to set: \"missing\""},
      {"tags", Datum::List{"a", "b"}, ""},
      {"max", Datum(), ""},
      {"probe", Datum::List{Datum::Map{{"interval", 5}}}, ""},
  };
  // The rows share one object, so the accepted writes are still there for the reads after the
  // loop.
  for (const auto& c : cases) {
    auto status = d.Set(c.key, c.value);
    EXPECT_EQ(status.ok() ? "" : status.error().message(), c.error) << c.key;
  }
  EXPECT_EQ(d.GetSet("tags").Len(), 2);
  // The accepted probe block gave only an interval; an attribute it left out reads as an empty
  // list.
  EXPECT_EQ(d.Get("probe.0.agents"), Datum(Datum::List{}));
}

TEST(ResourceData, SetAllWritesInTurnUpToTheFirstError) {
  ResourceData d(pool(), Value());
  // The entries are applied in the order given and nothing is rolled back: zone is stored, missing
  // fails, and ttl is not reached.
  auto status = d.SetAll({{"zone", "z"}, {"missing", "x"}, {"ttl", 5}});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "Invalid address to set: \"missing\"");
  EXPECT_EQ(d.GetString("zone"), "z");
  EXPECT_FALSE(d.GetOk("ttl").second);
}

TEST(ResourceData, StateKeepsNullsForZeroWritesAndPlannedValuesWhenEqual) {
  // The plan leaves max, description and order null, and hostname and id unknown. State() treats a
  // zero write differently in these two cases, so which attributes are listed here decides the
  // results below.
  Value planned =
      Obj(PoolSchema(),
          {{"zone", Str("zone1.")},
           {"ttl", Value::NumberValue(*Number::FromDecimal("3.6e3"))},
           {"hostname", Value::Unknown(Type::String())},
           {"id", Value::Unknown(Type::String())},
           {"rdata", RdataSet({Rdata("b", {{"weight", Int(2)}, {"state", Str("NORMAL")}}),
                               Rdata("a", {{"weight", Int(2)}, {"state", Str("NORMAL")}})})}});
  ResourceData d(pool(), planned);
  // The planned id is unknown; without a real id the state would be null and the reads below would
  // have nothing to look at.
  d.SetId("pool.zone1.");
  ASSERT_TRUE(d.Set("max", 0).ok());
  ASSERT_TRUE(d.Set("description", "").ok());
  ASSERT_TRUE(d.Set("ttl", 3600).ok());
  ASSERT_TRUE(d.Set("hostname", "").ok());
  // The plan lists b before a, and this write lists a before b with equal contents.
  ASSERT_TRUE(
      d.Set("rdata", Datum::List{Datum::Map{{"host", "a"}, {"weight", 2}, {"state", "NORMAL"}},
                                 Datum::Map{{"host", "b"}, {"weight", 2}, {"state", "NORMAL"}}})
          .ok());
  Value state = d.State();
  // A zero written over a planned null stays null, so a plan that said nothing is not
  // contradicted.
  EXPECT_TRUE(Attr(state, "max").IsNull());
  EXPECT_TRUE(Attr(state, "description").IsNull());
  // 3600 equals the planned 3.6e3, so the planned value is kept down to its decimal
  // representation.
  EXPECT_EQ(Attr(state, "ttl").AsNumber().repr(), Number::Repr::kDecimal);
  // The plan was unknown here and not null, so the written "" is kept.
  EXPECT_EQ(Attr(state, "hostname"), Str(""));
  EXPECT_EQ(Attr(state, "id"), Str("pool.zone1."));
  EXPECT_EQ(Attr(state, "rdata").Elements().at(0), Attr(planned, "rdata").Elements().at(0));
  EXPECT_TRUE(Attr(state, "order").IsNull());
  // A block that was not written comes back as an empty list, not as a null.
  EXPECT_EQ(Attr(state, "probe"), fixture::ProbeList({}));
  EXPECT_EQ(state.type(), ObjectType(PoolSchema()));
}

TEST(ResourceData, ZeroWriteInsideABlockStaysNullOnlyWhereTheHostHadNullAndNoDefault) {
  Value prior = Obj(PoolSchema(),
                    {{"id", Str("x")}, {"rdata", RdataSet({Rdata("a", {{"weight", Int(3)}})})}});
  ResourceData d(pool(), prior);
  // Host a exists in the prior value with weight 3 and a null state; host b is new and gives
  // neither attribute.
  ASSERT_TRUE(d.Set("rdata", Datum::List{Datum::Map{{"host", "a"}, {"weight", 0}},
                                         Datum::Map{{"host", "b"}}})
                  .ok());
  Value rdata = Attr(d.State(), "rdata");
  ASSERT_EQ(rdata.Elements().size(), 2u);
  for (const auto& e : rdata.Elements()) {
    // Both attributes have defaults, so an element the host did not have (as after an
    // import) holds the zeros that were written, and so does a null the host had.
    if (e.Attribute("host")->AsString() == "a") {
      EXPECT_EQ(*e.Attribute("weight"), Int(0));
      EXPECT_EQ(*e.Attribute("state"), Str(""));
    } else {
      EXPECT_EQ(*e.Attribute("weight"), Int(0));
    }
  }
  // region is written as "" and comes back null, whereas interval is left out of the map and comes
  // back as 0.
  ASSERT_TRUE(d.Set("probe", Datum::List{Datum::Map{{"region", ""}}}).ok());
  // The reference on the next line points to an element, so the state stays in a named variable; a
  // temporary would end with its statement.
  const Value state = d.State();
  const Value& probe = Attr(state, "probe").Elements().at(0);
  EXPECT_TRUE(probe.Attribute("region")->IsNull());
  EXPECT_EQ(*probe.Attribute("interval"), Int(0));
}

TEST(ResourceData, EmptyIdGivesNullStateAndHasChangeComparesWithPrior) {
  Value prior = Obj(PoolSchema(), {{"id", Str("x")}, {"ttl", Int(300)}});
  Value planned = Obj(PoolSchema(), {{"id", Str("x")}, {"ttl", Int(600)}});
  // The second value is the planned one that Id() reads, the third is the prior one. HasChange
  // compares the two: ttl goes from 300 to 600, and zone is null in both.
  ResourceData d(pool(), planned, prior);
  EXPECT_EQ(d.Id(), "x");
  EXPECT_TRUE(d.HasChange("ttl"));
  EXPECT_FALSE(d.HasChange("zone"));
  // An empty id means the resource is gone. The null state still carries the full object type.
  d.SetId("");
  EXPECT_TRUE(d.State().IsNull());
  EXPECT_EQ(d.State().type(), ObjectType(PoolSchema()));
}

}  // namespace
}  // namespace schema
