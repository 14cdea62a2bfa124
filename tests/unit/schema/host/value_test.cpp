/*
 * Checks that set values drop duplicates and compare by content, whatever the order of their
 * elements, including elements with unknown parts and very large sets.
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
  // Every element here also occurs in the other set, but "r" there is missing here, so a check in
  // one direction alone would call them equal.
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
  // Of 51000 values 50000 remain, and the first one given stays in front. Comparing each pair
  // would take over a billion steps.
  backward.insert(backward.end(), forward.begin(), forward.begin() + 1000);
  Value a = Value::Set(kString, forward);
  Value b = Value::Set(kString, backward);
  EXPECT_EQ(a, b);
  EXPECT_EQ(b.Elements().size(), 50000u);
  EXPECT_EQ(b.Elements().front(), Value::String("host-49999"));
}

}  // namespace
}  // namespace schema
