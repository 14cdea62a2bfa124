/*
 * Checks that a Set identifies its elements by a code made from a hash, and that lookup, removal,
 * duplicates and listing order all follow from that code.
 */
#include "schema/framework/set.h"

#include <gtest/gtest.h>

#include "schema/framework/string_hash.h"

namespace schema {
namespace {

TEST(StringHash, IsCrc32OfTheBytes) {
  EXPECT_EQ(HashString("192.0.2.1"), 3680567351);
  EXPECT_EQ(HashString("192.0.2.2"), 1114132877);
  EXPECT_EQ(HashString("192.0.2.3"), 896491803);
  EXPECT_EQ(HashString(""), 0);
}

TEST(Set, ListsInTextOrderOfCodes) {
  Set s = NewStringSet({"192.0.2.1", "192.0.2.2", "192.0.2.3"});
  // Codes are compared as text: "1114132877" and "3680567351" come before "896491803", although
  // the last is the smallest number.
  std::vector<Datum> want = {"192.0.2.2", "192.0.2.1", "192.0.2.3"};
  EXPECT_EQ(s.List(), want);
  EXPECT_EQ(s.Code(Datum("192.0.2.3")), "896491803");
}

TEST(Set, EqualCodesAreOneElementAndTheFirstStays) {
  // Only host is hashed, so two maps with weights 1 and 5 share a code. The first one added is
  // kept, and removing the second removes it.
  auto byHost = [](const Datum& d) { return HashString(d.AsMap().at("host").AsString()); };
  Datum first = Datum::Map{{"host", "a"}, {"weight", 1}};
  Datum second = Datum::Map{{"host", "a"}, {"weight", 5}};
  Set s = NewSet(byHost, {first, second, Datum::Map{{"host", "b"}, {"weight", 1}}});
  ASSERT_EQ(s.Len(), 2);
  EXPECT_TRUE(s.Contains(second));
  EXPECT_EQ(*s.Find(s.Code(second)), first);
  s.Remove(second);
  EXPECT_FALSE(s.Contains(first));
  EXPECT_EQ(s.Len(), 1);
}

TEST(Set, NegativeHashesCountAsTheirAbsoluteValue) {
  Set s([](const Datum& d) { return -d.AsInt(); });
  s.Add(Datum(7));
  EXPECT_EQ(s.Code(Datum(7)), "7");
  // INT64_MIN has no positive counterpart in 64 bits, so its code is "0".
  Set min([](const Datum&) { return INT64_MIN; });
  EXPECT_EQ(min.Code(Datum(1)), "0");
}

TEST(Set, WithoutHashFunctionHashesTheElementText) {
  Set s;
  s.Add(Datum("x"));
  s.Add(Datum(Datum::Map{{"a", 1}, {"b", "y"}}));
  EXPECT_EQ(s.Code(Datum("x")), std::to_string(HashString("x")));
  // A map is hashed as key:value; pairs in one string.
  EXPECT_EQ(s.Code(Datum(Datum::Map{{"a", 1}, {"b", "y"}})),
            std::to_string(HashString("a:1;b:y;")));
}

}  // namespace
}  // namespace schema
