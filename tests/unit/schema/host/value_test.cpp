/*
 * Checks how host values compare and how objects are built and read: sets compare by content, an
 * object built with a given type equals one built from its attributes alone, and a cursor finds
 * attributes by name. The tests are independent of each other and share only the string type.
 */
#include "schema/host/value.h"

#include <gtest/gtest.h>

namespace schema {
namespace {

const Type kString = Type::String();

TEST(ValueSet, EqualityIgnoresOrderAndIsSymmetric) {
  auto obj = [](Value a) { return Value::Object({{"a", std::move(a)}}); };
  Value partly = obj(Value::Unknown(kString));
  Type element = partly.type();
  // Both lists have three entries, and each entry of twice also occurs in other. Equal counts plus
  // a search in one direction would therefore call them equal; only r, looked up from the other
  // side, tells them apart.
  Value twice = Value::Set(element, {partly, partly, obj(Value::String("q"))});
  Value other = Value::Set(element, {partly, obj(Value::String("q")), obj(Value::String("r"))});
  EXPECT_NE(twice, other);
  EXPECT_NE(other, twice);
  EXPECT_EQ(Value::Set(kString, {Value::String("a"), Value::String("b")}),
            Value::Set(kString, {Value::String("b"), Value::String("a"), Value::String("b")}));
}

TEST(ValueSet, LargeSetsCollapseDuplicatesAndCompareByContent) {
  std::vector<Value> forward, backward;
  for (int i = 0; i < 50000; ++i) forward.push_back(Value::String("host-" + std::to_string(i)));
  backward.assign(forward.rbegin(), forward.rend());
  // Repeats the first 1000 names at the end: 51000 entries go in and 50000 must remain.
  backward.insert(backward.end(), forward.begin(), forward.begin() + 1000);
  Value a = Value::Set(kString, forward);
  Value b = Value::Set(kString, backward);
  EXPECT_EQ(a, b);
  EXPECT_EQ(b.Elements().size(), 50000u);
  // The first entry given stays first, so collapsing duplicates must not sort; in text order
  // host-0 would lead.
  EXPECT_EQ(b.Elements().front(), Value::String("host-49999"));
}

TEST(ValueObject, TakesTheGivenTypeOnlyWhereTheAttributesHaveItsTypes) {
  const Type record = Type::Object({{"id", kString}, {"ttl", Type::Number()}});
  const struct {
    const char* name;
    Type given;
    std::map<std::string, Value> attributes;
    bool takes_given;
  } cases[] = {
      {"attributes of its types",
       record,
       {{"id", Value::String("x")}, {"ttl", Value::Null(Type::Number())}},
       true},
      {"a dynamic attribute holds a string",
       Type::Object({{"id", kString}, {"ttl", Type()}}),
       {{"id", Value::String("x")}, {"ttl", Value::String("300")}},
       false},
      {"an attribute of another type",
       record,
       {{"id", Value::String("x")}, {"ttl", Value::String("300")}},
       false},
      {"an attribute missing", record, {{"id", Value::String("x")}}, false},
      {"not an object type", kString, {{"id", Value::String("x")}}, false},
  };
  for (const auto& c : cases) {
    Value v = Value::ObjectOf(c.given, c.attributes);
    EXPECT_EQ(v, Value::Object(c.attributes)) << c.name;
    // Compares addresses, not contents: the two maps are one object only when the value shares the
    // given type instead of deriving its own from the attributes.
    EXPECT_EQ(&v.type().attributes() == &c.given.attributes(), c.takes_given) << c.name;
  }
}

TEST(AttributeCursor, FindsAttributesAskedForInNameOrder) {
  Value object = Value::Object({{"b", Value::String("1")}, {"d", Value::String("2")}});
  AttributeCursor cursor(object);
  const std::pair<const char*, const char*> asked[] = {
      {"a", nullptr}, {"b", "1"}, {"c", nullptr}, {"d", "2"}, {"e", nullptr}};
  for (const auto& [name, want] : asked) {
    const Value* got = cursor.Next(name);
    if (want == nullptr) {
      EXPECT_EQ(got, nullptr) << name;
    } else {
      ASSERT_NE(got, nullptr) << name;
      EXPECT_EQ(got->AsString(), want) << name;
    }
  }
  // The map does hold a key b, so its nullptr comes from the kind of value and not from a missing
  // name.
  for (const Value& none : {Value::Null(object.type()), Value::Unknown(object.type()),
                            Value::Map(kString, {{"b", Value::String("1")}})}) {
    EXPECT_EQ(AttributeCursor(none).Next("b"), nullptr);
  }
}

}  // namespace
}  // namespace schema
