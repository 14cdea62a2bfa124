/*
 * Checks the conversion of stored JSON state to typed values and back. Good inputs are decoded
 * against kState, compared as values, then encoded again and compared as exact text. Bad JSON and
 * values that JSON cannot hold must give errors with a telling message. State() and StateJSON()
 * fill in the attributes a row leaves out with nulls, so rows name only what matters to them.
 */
#include "plugin/wire/json_state.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "unit/plugin/wire_values.h"

namespace plugin::wire {
namespace {

using schema::Number;
using schema::Type;
using schema::Value;

using testing::Decimal;
using testing::kHost;
using testing::kString;
using testing::Str;

// One attribute for each kind of type the codec has to tell apart. The dynamic "meta" carries its
// own type inside the JSON.
const Type kState = Type::Object({{"id", kString},
                                  {"ttl", Type::Number()},
                                  {"proxied", Type::Bool()},
                                  {"tags", Type::Set(kString)},
                                  {"labels", Type::Map(Type::Number())},
                                  {"records", Type::List(kHost)},
                                  {"meta", Type::Dynamic()}});

// kState with the given attributes set and every other one null.
Value State(std::map<std::string, Value> set) {
  // emplace does not overwrite, so attributes the caller has set stay and only the others become
  // null of their own type.
  for (const auto& [name, type] : kState.attributes()) set.emplace(name, Value::Null(type));
  return Value::Object(std::move(set));
}

// The JSON of kState with the given attribute texts and null elsewhere.
std::string StateJSON(std::map<std::string, std::string> set) {
  // Follows the order of kState.attributes() and adds no spaces, so the encoder must match both.
  // The empty string marks the first attribute, which gets the opening brace instead of a comma.
  std::string json;
  for (const auto& [name, type] : kState.attributes()) {
    auto text = set.find(name);
    json +=
        (json.empty() ? "{\"" : ",\"") + name + "\":" + (text == set.end() ? "null" : text->second);
  }
  return json + "}";
}

TEST(JSONState, DecodesAndReencodes) {
  struct Row {
    const char* name;
    std::string json;
    Value value;
    // Holds only the attributes that are not null afterwards. It is kept apart from the input
    // because the text may change: 1.5e3 returns as 1500.
    std::map<std::string, std::string> reencoded;
  };
  // Numbers must survive exactly, beyond any machine type: 18446744073709551616 is one more than
  // uint64 holds, and -1e-400 is written out as "-0.", 399 zeros and a 1. Only form may be lost,
  // such as a trailing zero. In the block list the unknown "port" is dropped and the missing
  // "host" becomes null. The set keeps first occurrences in order, so b, a, b gives b, a. A
  // dynamic value is read with its keys in either order but written with "value" first.
  const std::vector<Row> rows = {
      {"missing attributes are null",
       R"({"id":"x"})",
       State({{"id", Str("x")}}),
       {{"id", R"("x")"}}},
      {"of a repeated attribute the last counts",
       R"({"ttl":1,"id":"x","ttl":2})",
       State({{"id", Str("x")}, {"ttl", Value::Int(2)}}),
       {{"id", R"("x")"}, {"ttl", "2"}}},
      {"removed attributes are ignored",
       R"({"id":"x","old":{"a":[1,2]},"gone":null})",
       State({{"id", Str("x")}}),
       {{"id", R"("x")"}}},
      {"integer beyond uint64",
       R"({"ttl":18446744073709551616})",
       State({{"ttl", Decimal("18446744073709551616")}}),
       {{"ttl", "18446744073709551616"}}},
      {"long fraction",
       R"({"ttl":0.12345678901234567890})",
       State({{"ttl", Decimal("0.1234567890123456789")}}),
       {{"ttl", "0.1234567890123456789"}}},
      {"big fraction",
       R"({"ttl":-123456789012345678901234567890.5})",
       State({{"ttl", Decimal("-123456789012345678901234567890.5")}}),
       {{"ttl", "-123456789012345678901234567890.5"}}},
      {"exponent", R"({"ttl":1.5e3})", State({{"ttl", Value::Int(1500)}}), {{"ttl", "1500"}}},
      {"null block list stays null", R"({"records":null})", State({}), {}},
      {"block list",
       R"({"records":[{"host":"a","port":1},{}]})",
       State({{"records", Value::List(kHost, {Value::Object({{"host", Str("a")}}),
                                              Value::Object({{"host", Value::Null(kString)}})})}}),
       {{"records", R"([{"host":"a"},{"host":null}])"}}},
      {"set duplicates collapse",
       R"({"tags":["b","a","b"]})",
       State({{"tags", Value::Set(kString, {Str("b"), Str("a")})}}),
       {{"tags", R"(["b","a"])"}}},
      {"map keys sorted",
       R"({"labels":{"b":1,"a":null}})",
       State({{"labels", Value::Map(Type::Number(),
                                    {{"a", Value::Null(Type::Number())}, {"b", Value::Int(1)}})}}),
       {{"labels", R"({"a":null,"b":1})"}}},
      {"dynamic",
       R"({"meta":{"type":["list","number"],"value":[1,0.5]}})",
       State({{"meta", Value::List(Type::Number(), {Value::Int(1), Decimal("0.5")})}}),
       {{"meta", R"({"value":[1,0.5],"type":["list","number"]})"}}},
      {"host conversions",
       R"({"id":300,"ttl":"42","proxied":"true"})",
       State({{"id", Str("300")}, {"ttl", Value::Int(42)}, {"proxied", Value::Bool(true)}}),
       {{"id", R"("300")"}, {"proxied", "true"}, {"ttl", "42"}}},
      {"numbers beyond a double",
       R"({"ttl":1)" + std::string(400, '0') + R"(,"labels":{"a":-1e-400}})",
       State({{"ttl", Decimal("1" + std::string(400, '0'))},
              {"labels", Value::Map(Type::Number(), {{"a", Decimal("-1e-400")}})}}),
       {{"ttl", "1" + std::string(400, '0')},
        {"labels", R"({"a":-0.)" + std::string(399, '0') + "1}"}}},
      {"escapes",
       R"({"id":"q\"b\\s\n\u0001\u00e9/"})",
       State({{"id", Str("q\"b\\s\n\x01\xc3\xa9/")}}),
       {{"id", "\"q\\\"b\\\\s\\n\\u0001\xc3\xa9/\""}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto decoded = DecodeJSONState(row.json, kState);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message();
    // The encoded text is produced only when the comparison fails, to make the message readable.
    EXPECT_TRUE(*decoded == row.value) << EncodeJSONState(*decoded, kState).value();
    auto encoded = EncodeJSONState(*decoded, kState);
    ASSERT_TRUE(encoded.ok()) << encoded.error().message();
    // Compares text rather than values, so key order, escaping and number format are all fixed by
    // this line.
    EXPECT_EQ(*encoded, StateJSON(row.reencoded));
  }
}

TEST(JSONState, InvalidStateIsAnError) {
  struct Case {
    const char* name;
    std::string json;
    // Part of the expected message, not all of it. Errors inside an attribute are prefixed with
    // its name, and inside a list with the element's index, counted from 0.
    const char* error;
  };
  // The text has to be strict JSON in valid UTF-8 before types matter. The last case shows the
  // order: 100 nested arrays are refused for their depth, although an array in place of the state
  // would be a type error as well.
  const std::vector<Case> cases = {
      {"array for string", R"({"id":[1]})", "attribute \"id\": expected string, got array"},
      {"object in list", R"({"records":[{"host":"a"},[]]})",
       "attribute \"records\": element 1: expected object, got array"},
      {"text for number", R"({"ttl":"abc"})", "attribute \"ttl\": \"abc\" is not a number"},
      {"number for bool", R"({"proxied":1})", "expected bool, got number"},
      {"array for map", R"({"labels":[]})", "expected map, got array"},
      {"array for state", "[]", "expected object, got array"},
      {"dynamic without type", R"({"meta":{"value":1}})", "dynamic value without \"type\""},
      {"dynamic extra key", R"({"meta":{"value":1,"type":"number","x":0}})", "invalid key \"x\""},
      {"dynamic bad type", R"({"meta":{"value":1,"type":"float"}})", "dynamic value type"},
      {"truncated", R"({"id":)", "parse error"},
      {"trailing text", R"({} x)", "parse error"},
      {"invalid UTF-8", "{\"id\":\"\xff\"}", "parse error"},
      {"lone surrogate", R"({"id":"\ud800x"})", "parse error"},
      {"leading zero", R"({"ttl":01})", "parse error"},
      {"bare fraction", R"({"ttl":1.})", "parse error"},
      {"control character", "{\"id\":\"a\tb\"}", "parse error"},
      {"deep nesting", std::string(100, '[') + std::string(100, ']'), "nested too deeply"},
  };
  for (const auto& c : cases) {
    auto decoded = DecodeJSONState(c.json, kState);
    ASSERT_FALSE(decoded.ok()) << c.name;
    EXPECT_NE(decoded.error().message().find(c.error), std::string::npos)
        << c.name << ": " << decoded.error().message();
  }
}

TEST(JSONState, UnwritableValuesAreErrors) {
  struct Case {
    const char* name;
    Value value;
    const char* error;
  };
  // Unknown differs from null: null can be written, unknown cannot. The byte \xc3 opens a two-byte
  // UTF-8 sequence that never ends. An attribute outside the type is an error when encoding,
  // whereas decoding ignores it.
  const std::vector<Case> cases = {
      {"unknown", State({{"id", Value::Unknown(kString)}}), "attribute \"id\": value is not known"},
      {"infinity",
       State(
           {{"ttl", Value::NumberValue(Number::Double(std::numeric_limits<double>::infinity()))}}),
       "+Inf cannot be written as JSON"},
      {"invalid UTF-8", State({{"id", Str("\xc3")}}), "not valid UTF-8"},
      {"attribute not in type", Value::Object({{"zone", Str("x")}}),
       "unsupported attribute \"zone\""},
  };
  for (const auto& c : cases) {
    auto encoded = EncodeJSONState(c.value, kState);
    ASSERT_FALSE(encoded.ok()) << c.name;
    EXPECT_NE(encoded.error().message().find(c.error), std::string::npos)
        << c.name << ": " << encoded.error().message();
  }
}

}  // namespace
}  // namespace plugin::wire
