/*
 * Checks the JSON form of schema types in both directions: a table of types is written and read
 * back, one alternative spelling is read, and a list of malformed texts must each give a failed
 * result instead of a type.
 */
#include "schema/host/type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace schema {
namespace {

TEST(Type, JSONRoundTrip) {
  struct Row {
    Type type;
    const char* json;
  };
  // The object row is given b before a but expects a first, so the written text does not follow
  // the order in which attributes were given.
  const std::vector<Row> rows = {
      {Type::String(), R"("string")"},
      {Type::Dynamic(), R"("dynamic")"},
      {Type::Set(Type::Map(Type::Number())), R"(["set",["map","number"]])"},
      {Type::Object({{"b", Type::Bool()}, {"a", Type::List(Type::String())}}),
       R"(["object",{"a":["list","string"],"b":"bool"}])"},
      {Type::Object({}), R"(["object",{}])"},
      // Names written as JSON strings: quote, backslash and control characters escaped.
      {Type::Object({{"q\"\\\n\x01\x7f\xc3\xa9", Type::String()}}),
       "[\"object\",{\"q\\\"\\\\\\n\\u0001\x7f\xc3\xa9\":\"string\"}]"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.type.ToJSON(), row.json);
    auto parsed = Type::FromJSON(row.json);
    ASSERT_TRUE(parsed.ok()) << row.json << ": " << parsed.error().message();
    EXPECT_EQ(*parsed, row.type) << row.json;
  }
}

TEST(Type, OptionalAttributeListIsAccepted) {
  auto parsed = Type::FromJSON(R"(["object",{"a":"string"},["a"]])");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(*parsed, Type::Object({{"a", Type::String()}}));
}

TEST(Type, InvalidExpressions) {
  std::string deep;
  // A hundred nested lists, each properly closed, so the text is well-formed JSON and only its
  // depth can make it fail, unlike the unclosed brackets above it in the table.
  for (int i = 0; i < 100; ++i) deep += R"(["list",)";
  deep += R"("string")" + std::string(100, ']');
  const std::vector<std::string> cases = {
      "string",
      R"("float")",
      R"(["list"])",
      R"(["list","string","x"])",
      R"(["object",[]])",
      R"(["tuple",["string"]])",
      "{}",
      std::string(10000, '['),
      deep,
  };
  for (const auto& json : cases) EXPECT_FALSE(Type::FromJSON(json).ok()) << json.substr(0, 40);
}

}  // namespace
}  // namespace schema
