/*
 * Plans, applies and replans a schema whose sets and lists are nested three levels deep. A
 * configuration goes through planTop, readBack supplies what a service would return, and applied
 * merges the two into a state that serves as prior for the next plan. The tests require that this
 * cycle settles: the state equals the plan, and planning it again changes nothing. That must hold
 * although the read-back lists elements in another order and writes empty texts where the plan has
 * null.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "schema/framework/plan.h"
#include "schema/framework/resource_data.h"

namespace schema {
namespace {

using fixture::Attr;
using fixture::Obj;
using fixture::Str;

// A set of members identified by host, each with a list of groups holding a default, a set of
// strings and a set of range blocks identified by their text.
int64_t hashMember(const Datum& d) { return HashString(d.AsMap().at("host").AsString()); }
// The code comes from both bounds joined by a dash: from "1" with an empty to gives "1-", and an
// empty from with to "9" gives "-9". Both keys must be present, since at throws on a missing one.
int64_t hashRange(const Datum& d) {
  return HashString(d.AsMap().at("from").AsString() + "-" + d.AsMap().at("to").AsString());
}

// Neither bound has a default, so an unset one has to stay null in a plan.
const SchemaMap& rangeSchema() {
  static const SchemaMap s = {{"from", {.type = ValueType::kString, .optional = true}},
                              {"to", {.type = ValueType::kString, .optional = true}}};
  return s;
}

// shared is the only attribute here with a default. A group with nothing configured therefore
// still changes in planning, from a null shared to false.
const SchemaMap& groupSchema() {
  static const SchemaMap s = {
      {"label", {.type = ValueType::kString, .optional = true}},
      {"shared", {.type = ValueType::kBool, .optional = true, .default_value = false}},
      {"tags",
       {.type = ValueType::kSet,
        .optional = true,
        .elem = ElemOf(ValueType::kString),
        .set = HashStringElement}},
      {"ranges",
       {.type = ValueType::kSet,
        .optional = true,
        .elem = ElemOf(Resource{.schema = rangeSchema()}),
        .set = hashRange}},
  };
  return s;
}

const SchemaMap& memberSchema() {
  static const SchemaMap s = {
      {"host", {.type = ValueType::kString, .required = true}},
      {"weight", {.type = ValueType::kInt, .optional = true, .default_value = 1}},
      {"group",
       {.type = ValueType::kList,
        .optional = true,
        .elem = ElemOf(Resource{.schema = groupSchema()})}},
  };
  return s;
}

// id is optional and computed, so it is unknown in a create plan and keeps its prior value
// afterwards.
const SchemaMap& topSchema() {
  static const SchemaMap s = {
      {"id", {.type = ValueType::kString, .optional = true, .computed = true}},
      {"member",
       {.type = ValueType::kSet,
        .required = true,
        .elem = ElemOf(Resource{.schema = memberSchema()}),
        .set = hashMember}},
  };
  return s;
}

// The element type is given explicitly, so tags({}) is also a set of strings.
Value tags(std::vector<std::string> items) {
  std::vector<Value> values;
  for (auto& t : items) values.push_back(Str(t));
  return Value::Set(Type::String(), std::move(values));
}

Value range(std::map<std::string, Value> attrs) { return Obj(rangeSchema(), std::move(attrs)); }

Value group(std::map<std::string, Value> attrs) { return Obj(groupSchema(), std::move(attrs)); }

Value member(const std::string& host, std::vector<Value> groups) {
  return Obj(memberSchema(),
             {{"host", Str(host)}, {"group", Value::List(ObjectType(groupSchema()), groups)}});
}

Value config(std::vector<Value> members) {
  return Obj(topSchema(), {{"member", Value::Set(ObjectType(memberSchema()), members)}});
}

// Two members: one with tags and ranges of which only some attributes are set, one bare.
Value twoMembers(Value first_tags) {
  // One range has only from and the other only to, which leaves one null in each. Member b holds a
  // group with no attribute set, so whatever its plan contains beyond null comes from the planner.
  return config({member("a", {group({{"label", Str("eu")},
                                     {"tags", first_tags},
                                     {"ranges", Value::Set(ObjectType(rangeSchema()),
                                                           {range({{"from", Str("1")}}),
                                                            range({{"to", Str("9")}})})}})}),
                 member("b", {group({})})});
}

// Leaving out the prior plans a create. The type check holds for each plan made here: every
// attribute of the schema must be present with its declared type, even where the value is null or
// unknown.
Value planTop(const Value& config, const Value& prior = Value()) {
  Diagnostics diags;
  Value planned = PlanObject(topSchema(), config, prior, diags);
  EXPECT_TRUE(diags.empty());
  EXPECT_EQ(planned.type(), ObjectType(topSchema()));
  return planned;
}

// The member set as a read writes it back from a service: every attribute present, empty
// texts and collections where nothing is configured.
Datum readBack(const std::vector<std::string>& first_tags) {
  // Both keys are written even for an unset bound, as empty text, because hashRange looks up both.
  auto rangeMap = [](const char* from, const char* to) {
    return Datum(Datum::Map{{"from", from}, {"to", to}});
  };
  // The ranges are listed in the opposite order from twoMembers, and so are the members in the
  // returned list. Matching must therefore go by hash code and not by position.
  Datum::Map a{
      {"host", "a"},
      {"weight", 1},
      {"group", Datum::List{Datum::Map{
                    {"label", "eu"},
                    {"shared", false},
                    {"tags", NewStringSet(first_tags)},
                    {"ranges", NewSet(hashRange, {rangeMap("", "9"), rangeMap("1", "")})}}}}};
  // Everything left unset in member b comes back as an empty text or an empty set, with the
  // defaults 1 and false filled in.
  Datum::Map b{{"host", "b"},
               {"weight", 1},
               {"group", Datum::List{Datum::Map{{"label", ""},
                                                {"shared", false},
                                                {"tags", NewStringSet({})},
                                                {"ranges", Set(hashRange)}}}}};
  return Datum::List{b, a};
}

// The state an apply of `planned` returns when the read writes `members`.
Value applied(const Value& planned, const Datum& members) {
  // The data starts from the plan, so attributes that are not written below keep their planned
  // values. The schema is copied into the shared pointer that is handed over.
  ResourceData d(std::make_shared<const SchemaMap>(topSchema()), planned);
  // Replaces the unknown id of a create plan; an update plan already holds "obj".
  d.SetId("obj");
  EXPECT_TRUE(d.Set("member", members).ok());
  return d.State();
}

// Looks a member up by host because a set does not promise the configured order. The reference
// points into `object`, and an unknown host gives an empty value with static lifetime.
const Value& memberAt(const Value& object, const std::string& host) {
  for (const auto& m : Attr(object, "member").Elements()) {
    if (m.Attribute("host")->AsString() == host) return m;
  }
  static const Value none;
  return none;
}

TEST(NestedPlan, DefaultsAreFilledAtEveryDepthAndUnsetValuesStayNull) {
  Value planned = planTop(twoMembers(tags({"x", "y"})));
  const Value& a = memberAt(planned, "a");
  EXPECT_EQ(Attr(a, "weight"), Value::Int(1));
  EXPECT_EQ(Attr(a, "group.0.shared"), Value::Bool(false));
  EXPECT_EQ(Attr(a, "group.0.tags"), tags({"x", "y"}));
  EXPECT_EQ(Attr(a, "group.0.ranges").Elements().size(), 2u);
  for (const auto& r : Attr(a, "group.0.ranges").Elements()) {
    // Each range was configured with one bound, and the other must still be null, not an empty
    // text.
    EXPECT_TRUE(r.Attribute("from")->IsNull() || r.Attribute("to")->IsNull());
  }
  const Value& b = memberAt(planned, "b");
  EXPECT_EQ(Attr(b, "group.0.shared"), Value::Bool(false));
  EXPECT_TRUE(Attr(b, "group.0.label").IsNull());
  // tags is a plain attribute and stays null when unset, while ranges on the next line is a nested
  // block and becomes an empty set.
  EXPECT_TRUE(Attr(b, "group.0.tags").IsNull());
  EXPECT_EQ(Attr(b, "group.0.ranges"), Value::Set(ObjectType(rangeSchema()), {}));
  EXPECT_TRUE(Attr(planned, "id").IsUnknown());
}

TEST(NestedPlan, ReadBackOfThePlanIsThePlanAndTheReplanChangesNothing) {
  Value configured = twoMembers(tags({"x", "y"}));
  Value planned = planTop(configured);
  Value state = applied(planned, readBack({"y", "x"}));
  // The read wrote "" for b's label and an empty set for its tags, while the plan has null for
  // both. Equality means that the state kept the planned nulls.
  EXPECT_EQ(Attr(state, "member"), Attr(planned, "member"));
  EXPECT_EQ(Attr(state, "id"), Str("obj"));
  // Planning the same configuration against the stored state has to return that state exactly,
  // otherwise an unchanged resource would show a difference on each run.
  EXPECT_EQ(planTop(configured, state), state);
}

TEST(NestedPlan, ChangeDeepInOneElementLeavesTheOthersAsTheyWere) {
  Value prior = applied(planTop(twoMembers(tags({"x", "y"}))), readBack({"x", "y"}));
  // Only one tag of member a changes, from y to z. The host is the same, so the element keeps its
  // hash code and is matched with its prior version.
  Value planned = planTop(twoMembers(tags({"x", "z"})), prior);
  EXPECT_EQ(memberAt(planned, "b"), memberAt(prior, "b"));
  EXPECT_EQ(Attr(memberAt(planned, "a"), "group.0.tags"), tags({"x", "z"}));
  // Inside the changed element, the sibling set of ranges must also come through untouched.
  EXPECT_EQ(Attr(memberAt(planned, "a"), "group.0.ranges"),
            Attr(memberAt(prior, "a"), "group.0.ranges"));
  // On an update the identifier is known from the prior state and must not turn unknown again.
  EXPECT_EQ(Attr(planned, "id"), Str("obj"));

  Value state = applied(planned, readBack({"z", "x"}));
  EXPECT_EQ(Attr(state, "member"), Attr(planned, "member"));
  EXPECT_EQ(planTop(twoMembers(tags({"x", "z"})), state), state);
}

TEST(NestedPlan, ElementsWithTheCodeOfAnEarlierOneAreThatElement) {
  // Three members go in, two of them with host "a" and therefore with one code. Two come out, and
  // the earlier element is kept whole, without merging its group with the later one.
  Value configured = config({member("a", {group({{"label", Str("first")}})}),
                             member("a", {group({{"label", Str("second")}})}), member("b", {})});
  Value planned = planTop(configured);
  ASSERT_EQ(Attr(planned, "member").Elements().size(), 2u);
  // The expected label is taken from the first element that the configured set holds, so the check
  // follows that set's own order.
  EXPECT_EQ(Attr(memberAt(planned, "a"), "group.0.label"),
            Attr(Attr(configured, "member").Elements().at(0), "group.0.label"));
}

}  // namespace
}  // namespace schema
