/*
 * Pins the msgpack wire format of schema values against hand-written bytes. One table pairs types
 * and values with their bytes and drives two tests: the first encodes and decodes the rows and
 * compares the results, the second cuts the bytes short at each position and expects a failure.
 * Two further tables hold input that must not decode and values that must not encode, matched on
 * part of the error message. Small helpers turn readable specs into bytes and build deeply nested
 * input.
 */
#include "plugin/wire/msgpack_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "unit/plugin/wire_values.h"

namespace plugin::wire {
namespace {

using schema::Number;
using schema::Type;
using schema::Value;

// Hex byte pairs, with 'quoted' runs taken as literal text: "a2 'hi'".
std::string Bytes(std::string_view spec) {
  std::string out;
  // Takes one token per turn: a space is dropped, a quoted run is copied as it stands, and
  // anything else is read as two hex digits. So "a2 'hi'" gives the three bytes a2 68 69.
  for (size_t i = 0; i < spec.size();) {
    if (spec[i] == ' ') {
      ++i;
    } else if (spec[i] == '\'') {
      // The run ends at the next quote, so it cannot hold a quote itself, and each opening quote
      // needs a closing one.
      size_t end = spec.find('\'', i + 1);
      out.append(spec.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      // The two digits must be adjacent, as i moves on by two without looking: "c0" is parsed as
      // 192 and stored as one byte.
      out.push_back(static_cast<char>(std::stoi(std::string(spec.substr(i, 2)), nullptr, 16)));
      i += 2;
    }
  }
  return out;
}

// Makes a mismatch readable, since raw msgpack would print as control characters. The last byte
// gets a trailing space too, which cancels out because both sides of a comparison pass through
// here.
std::string Hex(std::string_view bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  // With a signed char, bytes from 80 up would be negative and c >> 4 would index before kDigits.
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
    out += ' ';
  }
  return out;
}

using testing::Decimal;
using testing::kHost;
using testing::kString;
using testing::Str;

// Attribute order matters: the encoding rows expect id before rdata, and the error for an empty
// map names id.
const Type kRecord = Type::Object({{"id", Type::String()}, {"rdata", Type::List(Type::String())}});
const Type kZone = Type::Object({{"name", Type::String()}, {"records", Type::List(kHost)}});

// kDecode marks bytes the decoder must accept without the encoder having to produce them, such as
// 3 sent as a float64. kEncode marks values that lack an attribute, which goes out as an explicit
// null.
enum class Direction { kBoth, kEncode, kDecode };

struct Row {
  const char* name;
  Type type;
  Value value;
  std::string bytes;
  Direction direction = Direction::kBoth;
};

// The integer rows sit on the edges between formats and pin the shortest form: 127 is the single
// byte 7f, 128 needs cc 80, 65535 is cd ff ff and 65536 moves on to ce. Below zero, -32 still fits
// in e0, while -33 takes d0 df. String headers change in the same way at 32 and 256 bytes.
std::vector<Row> Rows() {
  using D = Direction;
  // The decimal 0.1 has no exact double and goes out as text, while the double 0.1 stays a
  // float64. Numbers beyond int64 are text as well: 2^64 is b4, a string of 20 characters. A
  // dynamic value is an array of two, its type as JSON and then the value, so c4 08 announces the
  // eight bytes of "string" with its quotes. A dynamic null, or an unknown whose type is unknown
  // too, goes without that wrapper.
  return {
      {"null", kString, Value::Null(kString), Bytes("c0")},
      {"unknown", kString, Value::Unknown(kString), Bytes("d4 00 00")},
      {"unknown object", kRecord, Value::Unknown(kRecord), Bytes("d4 00 00")},
      {"refined unknown", kString, Value::Unknown(kString), Bytes("c7 03 0c 81 01 c2"), D::kDecode},
      {"ext of another code", kString, Value::Unknown(kString), Bytes("d4 05 00"), D::kDecode},
      {"empty ext", kString, Value::Unknown(kString), Bytes("c7 00 07"), D::kDecode},
      {"fixstr", kString, Str("hello"), Bytes("a5 'hello'")},
      {"str8", kString, Value::String(std::string(32, 'x')), Bytes("d9 20") + std::string(32, 'x')},
      {"str16", kString, Value::String(std::string(256, 'x')),
       Bytes("da 01 00") + std::string(256, 'x')},
      {"positive fixint", Type::Number(), Value::Int(127), Bytes("7f")},
      {"uint8", Type::Number(), Value::Int(128), Bytes("cc 80")},
      {"uint16", Type::Number(), Value::Int(65535), Bytes("cd ff ff")},
      {"uint32", Type::Number(), Value::Int(65536), Bytes("ce 00 01 00 00")},
      {"uint64", Type::Number(), Value::Int(int64_t{1} << 32), Bytes("cf 00 00 00 01 00 00 00 00")},
      {"negative fixint", Type::Number(), Value::Int(-32), Bytes("e0")},
      {"int8", Type::Number(), Value::Int(-33), Bytes("d0 df")},
      {"int16", Type::Number(), Value::Int(-129), Bytes("d1 ff 7f")},
      {"int32", Type::Number(), Value::Int(-32769), Bytes("d2 ff ff 7f ff")},
      {"int64", Type::Number(), Value::Int(std::numeric_limits<int64_t>::min()),
       Bytes("d3 80 00 00 00 00 00 00 00")},
      {"uint64 beyond int64", Type::Number(),
       Value::NumberValue(Number::Uint(std::numeric_limits<uint64_t>::max())),
       Bytes("b4 '18446744073709551615'")},
      {"2^64", Type::Number(), Decimal("18446744073709551616"), Bytes("b4 '18446744073709551616'")},
      {"integral double beyond int64", Type::Number(), Value::NumberValue(Number::Double(0x1p64)),
       Bytes("b4 '18446744073709551616'")},
      {"2^64 as float64", Type::Number(), Decimal("18446744073709551616"),
       Bytes("cb 43 f0 00 00 00 00 00 00"), D::kDecode},
      {"decimal 0.1", Type::Number(), Decimal("0.1"), Bytes("a3 '0.1'")},
      {"long decimal", Type::Number(), Decimal("0.12345678901234567890"),
       Bytes("b5 '0.1234567890123456789'")},
      {"double 0.1", Type::Number(), Value::NumberValue(Number::Double(0.1)),
       Bytes("cb 3f b9 99 99 99 99 99 9a")},
      {"exact decimal", Type::Number(), Decimal("-1.5"), Bytes("cb bf f8 00 00 00 00 00 00")},
      {"infinity", Type::Number(),
       Value::NumberValue(Number::Double(std::numeric_limits<double>::infinity())),
       Bytes("cb 7f f0 00 00 00 00 00 00")},
      {"integral double", Type::Number(), Value::Int(3), Bytes("cb 40 08 00 00 00 00 00 00"),
       D::kDecode},
      {"float32", Type::Number(), Decimal("1.5"), Bytes("ca 3f c0 00 00"), D::kDecode},
      {"number as text", Type::Number(), Value::Int(42), Bytes("a2 '42'"), D::kDecode},
      {"true", Type::Bool(), Value::Bool(true), Bytes("c3")},
      {"false", Type::Bool(), Value::Bool(false), Bytes("c2")},
      {"list with null and unknown", Type::List(kString),
       Value::List(kString, {Str("a"), Value::Null(kString), Value::Unknown(kString)}),
       Bytes("93 a1 'a' c0 d4 00 00")},
      {"set keeps unknowns apart", Type::Set(kString),
       Value::Set(kString, {Value::Unknown(kString), Value::Unknown(kString)}),
       Bytes("92 d4 00 00 d4 00 00")},
      {"set collapses duplicates", Type::Set(kString), Value::Set(kString, {Str("a")}),
       Bytes("92 a1 'a' a1 'a'"), D::kDecode},
      {"map", Type::Map(Type::Number()),
       Value::Map(Type::Number(), {{"a", Value::Int(1)}, {"b", Value::Null(Type::Number())}}),
       Bytes("82 a1 'a' 01 a1 'b' c0")},
      {"object", kRecord,
       Value::Object({{"id", Str("x")}, {"rdata", Value::List(kString, {Str("1.2.3.4")})}}),
       Bytes("82 a2 'id' a1 'x' a5 'rdata' 91 a7 '1.2.3.4'")},
      {"object attribute absent", kRecord, Value::Object({{"id", Str("x")}}),
       Bytes("82 a2 'id' a1 'x' a5 'rdata' c0"), D::kEncode},
      {"object first attribute absent", kRecord,
       Value::Object({{"rdata", Value::List(kString, {})}}), Bytes("82 a2 'id' c0 a5 'rdata' 90"),
       D::kEncode},
      {"object attributes out of order", kRecord,
       Value::Object({{"id", Str("x")}, {"rdata", Value::List(kString, {Str("1.2.3.4")})}}),
       Bytes("82 a5 'rdata' 91 a7 '1.2.3.4' a2 'id' a1 'x'"), D::kDecode},
      {"nested blocks empty", kZone,
       Value::Object({{"name", Str("z")}, {"records", Value::List(kHost, {})}}),
       Bytes("82 a4 'name' a1 'z' a7 'records' 90")},
      {"nested blocks null", kZone,
       Value::Object({{"name", Str("z")}, {"records", Value::Null(Type::List(kHost))}}),
       Bytes("82 a4 'name' a1 'z' a7 'records' c0")},
      {"nested block with null attribute", kZone,
       Value::Object(
           {{"name", Str("z")},
            {"records", Value::List(kHost, {Value::Object({{"host", Value::Null(kString)}})})}}),
       Bytes("82 a4 'name' a1 'z' a7 'records' 91 81 a4 'host' c0")},
      {"dynamic string", Type::Dynamic(), Str("hi"), Bytes("92 c4 08 '\"string\"' a2 'hi'")},
      {"dynamic type as str", Type::Dynamic(), Str("hi"), Bytes("92 a8 '\"string\"' a2 'hi'"),
       D::kDecode},
      {"dynamic list", Type::Dynamic(), Value::List(kString, {Str("a")}),
       Bytes("92 c4 11 '[\"list\",\"string\"]' 91 a1 'a'")},
      {"dynamic unknown string", Type::Dynamic(), Value::Unknown(kString),
       Bytes("92 c4 08 '\"string\"' d4 00 00")},
      {"dynamic null", Type::Dynamic(), Value::Null(Type::Dynamic()), Bytes("c0")},
      {"dynamic unknown", Type::Dynamic(), Value::Unknown(Type::Dynamic()), Bytes("d4 00 00")},
      {"dynamic attribute", Type::Object({{"d", Type::Dynamic()}}),
       Value::Object({{"d", Value::Int(1)}}), Bytes("81 a1 'd' 92 c4 08 '\"number\"' 01")},
  };
}

TEST(MsgpackCodec, GoldenBytes) {
  for (const auto& row : Rows()) {
    SCOPED_TRACE(row.name);
    if (row.direction != Direction::kDecode) {
      auto encoded = EncodeMsgpack(row.value, row.type);
      // A failed ASSERT leaves the test, so later rows are not tried. The text after << is
      // evaluated only on failure, when there is an error to ask for.
      ASSERT_TRUE(encoded.ok()) << encoded.error().message();
      EXPECT_EQ(Hex(*encoded), Hex(row.bytes));
    }
    if (row.direction != Direction::kEncode) {
      auto decoded = DecodeMsgpack(row.bytes, row.type);
      ASSERT_TRUE(decoded.ok()) << decoded.error().message();
      // On a mismatch the decoded value is encoded again, to show in hex what was read.
      EXPECT_TRUE(*decoded == row.value) << Hex(EncodeMsgpack(*decoded, row.type).value());
    }
  }
}

TEST(MsgpackCodec, EveryTruncationIsAnError) {
  for (const auto& row : Rows()) {
    if (row.direction == Direction::kEncode) continue;
    // Runs over the proper prefixes, the empty one included: for a5 'hello' the cuts go from no
    // bytes to a5 'hell'.
    for (size_t n = 0; n < row.bytes.size(); ++n) {
      EXPECT_FALSE(DecodeMsgpack(std::string_view(row.bytes).substr(0, n), row.type).ok())
          << row.name << " cut at " << n;
    }
  }
}

// Opens levels and never closes them. That suits msgpack, where an array header carries its count:
// two levels of 91 around a0 give 91 91 a0. JSON text needs its closing brackets added by the
// caller.
std::string Nested(int levels, const std::string& open, const std::string& leaf) {
  std::string out;
  for (int i = 0; i < levels; ++i) out += open;
  return out + leaf;
}

// Puts the length before the body as two big-endian bytes, which bin16 wants after its c5 byte;
// the caller supplies c5. The body must be shorter than 65536 bytes. The deep type expression has
// 200 * 8 + 8 + 200 = 1808 bytes, sent as 07 10.
std::string Bin16(const std::string& body) {
  // Braces make a string of these two characters; parentheses would pick the constructor that
  // takes a count and a character.
  return std::string{static_cast<char>(body.size() >> 8), static_cast<char>(body.size() & 0xff)} +
         body;
}

Type NestedList(int levels) {
  Type t = kString;
  for (int i = 0; i < levels; ++i) t = Type::List(t);
  return t;
}

TEST(MsgpackCodec, MalformedInputIsAnError) {
  struct Case {
    const char* name;
    Type type;
    std::string bytes;
    const char* error;
  };
  const std::string listOfDynamic = "[\"list\",\"dynamic\"]";
  // One level is a two-element array: 18 bytes of type text (hex 12), then a one-element list
  // whose element is dynamic again and can hold the next level. Each type expression stays
  // shallow; only the values nest.
  const std::string dynamicLevel = Bytes("92 c4 12") + listOfDynamic + Bytes("91");
  // Here the depth is in the type text itself, with its brackets closed so that only the nesting
  // is at issue.
  const std::string deepType = Nested(200, "[\"list\",", "\"string\"") + std::string(200, ']');
  // Messages give the path from the outside in and count elements from zero: in 92 a1 'a' 01 the
  // integer is element 1. The length cases claim 4294967295 items or bytes with a few bytes at
  // most behind them, so the count must be held against the input that is left. The deep cases are
  // otherwise well formed, which leaves the depth limit to stop them.
  const std::vector<Case> cases = {
      {"missing attribute", kRecord, Bytes("81 a2 'id' a1 'x'"), "missing attribute \"rdata\""},
      {"extra attribute", kRecord, Bytes("83 a2 'id' c0 a5 'rdata' c0 a3 'ttl' c0"),
       "unsupported attribute \"ttl\""},
      {"duplicate attribute", kRecord, Bytes("82 a2 'id' c0 a2 'id' c0"),
       "duplicate attribute \"id\""},
      {"duplicate after one out of order", kRecord,
       Bytes("83 a5 'rdata' c0 a2 'id' c0 a5 'rdata' c0"), "duplicate attribute \"rdata\""},
      {"empty map for object", kRecord, Bytes("80"), "missing attribute \"id\""},
      {"element of wrong type", kRecord, Bytes("82 a2 'id' c0 a5 'rdata' 92 a1 'a' 01"),
       "attribute \"rdata\": element 1: expected string, got integer"},
      {"nested path", kZone, Bytes("82 a4 'name' c0 a7 'records' 91 81 a4 'host' c3"),
       "attribute \"records\": element 0: attribute \"host\": expected string, got bool"},
      {"map for string", kString, Bytes("80"), "expected string, got map"},
      {"array for object", kRecord, Bytes("90"), "expected object, got array"},
      {"string for list", Type::List(kString), Bytes("a0"), "expected list, got string"},
      {"non-numeric text", Type::Number(), Bytes("a3 'abc'"), "not a number"},
      {"NaN", Type::Number(), Bytes("cb 7f f8 00 00 00 00 00 00"), "NaN"},
      {"huge exponent", Type::Number(), Bytes("a7 '1e99999'"), "not a number"},
      {"non-string map key", Type::Map(kString), Bytes("81 01 a1 'x'"), "string map key"},
      {"duplicate map key", Type::Map(kString), Bytes("82 a1 'k' c0 a1 'k' c0"),
       "duplicate key \"k\""},
      {"dynamic of three", Type::Dynamic(), Bytes("93 c4 08 '\"string\"' a1 'x' c0"),
       "two-element array"},
      {"dynamic bad type", Type::Dynamic(), Bytes("92 c4 03 'foo' c0"), "dynamic value type"},
      {"dynamic tuple type", Type::Dynamic(), Bytes("92 c4 13 '[\"tuple\",[\"string\"]]' 91 c0"),
       "dynamic value type"},
      {"other ext with body", kString, Bytes("d5 05 00 00"),
       "unsupported msgpack extension type 5"},
      {"oversized refinement", kString, Bytes("c8 04 01 0c") + std::string(1025, '\0'),
       "oversized unknown value refinement"},
      {"trailing bytes", kString, Bytes("c0 c0"), "1 unexpected bytes"},
      {"reserved byte", kString, Bytes("c1"), "invalid msgpack format byte 0xc1"},
      {"empty input", kString, "", "unexpected end"},
      {"array32 claims 2^32-1", Type::List(kString), Bytes("dd ff ff ff ff c0"),
       "length 4294967295 exceeds the remaining input"},
      {"map32 claims 2^32-1", Type::Map(kString), Bytes("df ff ff ff ff a1 'k' c0"),
       "length 4294967295 exceeds"},
      {"object map32 claims 2^32-1", kRecord, Bytes("df ff ff ff ff"), "exceeds"},
      {"str32 claims 2^32-1", kString, Bytes("db ff ff ff ff 'abc'"), "unexpected end"},
      {"bin32 claims 2^32-1", Type::Dynamic(), Bytes("92 c6 ff ff ff ff"), "unexpected end"},
      {"ext32 claims 2^32-1", kString, Bytes("c9 ff ff ff ff 0c"), "unexpected end"},
      {"deep dynamic nesting", Type::Dynamic(), Nested(100, dynamicLevel, Bytes("c0")),
       "nested too deeply"},
      {"deep schema nesting", NestedList(70), Nested(70, Bytes("91"), Bytes("a0")),
       "nested too deeply"},
      {"deep type expression", Type::Dynamic(), Bytes("92 c5") + Bin16(deepType) + Bytes("c0"),
       "dynamic value type: type expression nested too deeply"},
  };
  for (const auto& c : cases) {
    auto decoded = DecodeMsgpack(c.bytes, c.type);
    // ASSERT and not EXPECT, because the next line needs a result that holds an error.
    ASSERT_FALSE(decoded.ok()) << c.name;
    EXPECT_NE(decoded.error().message().find(c.error), std::string::npos)
        << c.name << ": " << decoded.error().message();
  }
}

TEST(MsgpackCodec, UnencodableValuesAreErrors) {
  struct Case {
    const char* name;
    Type type;
    Value value;
    const char* error;
  };
  // The "kind mismatch" value also lacks rdata, which encoding allows, so the error is about id.
  // The set case uses an empty list, which shows that the kind is compared even when there is no
  // element to differ.
  const std::vector<Case> cases = {
      {"attribute not in type", kRecord, Value::Object({{"id", Str("x")}, {"ttl", Value::Int(1)}}),
       "unsupported attribute \"ttl\""},
      {"kind mismatch", kRecord, Value::Object({{"id", Value::Int(1)}}),
       "attribute \"id\": expected string, got number"},
      {"NaN", Type::Number(),
       Value::NumberValue(Number::Double(std::numeric_limits<double>::quiet_NaN())), "NaN"},
      {"list for set", Type::Set(kString), Value::List(kString, {}), "expected set, got list"},
  };
  for (const auto& c : cases) {
    auto encoded = EncodeMsgpack(c.value, c.type);
    ASSERT_FALSE(encoded.ok()) << c.name;
    EXPECT_NE(encoded.error().message().find(c.error), std::string::npos)
        << c.name << ": " << encoded.error().message();
  }
}

}  // namespace
}  // namespace plugin::wire
