/*
 * Checks that a Number made from an integer, a double or decimal text has one canonical text,
 * compares by value across those sources, and converts to double or int64_t only when nothing is
 * lost.
 */
#include "schema/host/number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace schema {
namespace {

Number Decimal(const char* text) { return Number::FromDecimal(text).value(); }

TEST(Number, CanonicalText) {
  struct Row {
    Number number;
    const char* text;
  };
  // Whole doubles are written with their exact digits, so 1e23 shows the value the double really
  // holds, while 0.1 gets its short form. Needless zeros and the sign of zero are dropped.
  const std::vector<Row> rows = {
      {Number::Int(-12), "-12"},
      {Number::Uint(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
      {Number::Double(0.1), "0.1"},
      {Number::Double(1e21), "1000000000000000000000"},
      {Number::Double(0x1p64), "18446744073709551616"},
      {Number::Double(1e23), "99999999999999991611392"},
      {Number::Double(1e-7), "0.0000001"},
      {Number::Double(-0.0), "0"},
      {Number::Double(std::numeric_limits<double>::infinity()), "+Inf"},
      {Decimal("007.2500"), "7.25"},
      {Decimal("+1.5e3"), "1500"},
      {Decimal("-25e-3"), "-0.025"},
      {Decimal("-0.000"), "0"},
      {Decimal(".5"), "0.5"},
      {Decimal("0.12345678901234567890"), "0.1234567890123456789"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.number.ToString(), row.text);
}

TEST(Number, RejectsNonNumbers) {
  // No blanks, hexadecimal or infinity are taken from text. "1e401" is well formed but its
  // exponent is too large; 1e400 is still accepted.
  for (const char* text :
       {"", "-", ".", "1e", "1e+", "1.2.3", " 1", "1 ", "0x10", "Inf", "1e401"}) {
    EXPECT_FALSE(Number::FromDecimal(text).ok()) << text;
  }
}

TEST(Number, EqualityByValue) {
  EXPECT_EQ(Number::Int(3), Number::Double(3.0));
  EXPECT_EQ(Number::Uint(3), Decimal("3.000"));
  EXPECT_EQ(Number::Double(0.1), Decimal("0.1"));
  EXPECT_EQ(Number::Double(0x1p64), Decimal("18446744073709551616"));
  // 18446744073709552000 is a rounded way to write 2^64, and so a different number.
  EXPECT_NE(Number::Double(0x1p64), Decimal("18446744073709552000"));
  EXPECT_NE(Number::Double(0.12345678901234567890), Decimal("0.12345678901234567890"));
  EXPECT_NE(Number::Int(1), Decimal("1.0000000000000000000001"));
}

TEST(Number, ExactDouble) {
  EXPECT_EQ(Decimal("-2.5").ExactDouble(), -2.5);
  EXPECT_EQ(Decimal("18446744073709551616").ExactDouble(), 0x1p64);
  // 2^53 + 1 lies between two doubles.
  EXPECT_EQ(Number::Int(9007199254740993).ExactDouble(), std::nullopt);
  EXPECT_EQ(Number::Uint(std::numeric_limits<uint64_t>::max()).ExactDouble(), std::nullopt);
  // Stricter than equality: Double(0.1) equals this decimal, yet no double holds exactly one
  // tenth.
  EXPECT_EQ(Decimal("0.1").ExactDouble(), std::nullopt);
  EXPECT_EQ(Decimal("0.15").ExactDouble(), std::nullopt);
  EXPECT_EQ(Decimal("1e400").ExactDouble(), std::nullopt);
}

// The range is -2^63 to 2^63 - 1; a fraction gives no value and is not cut off.
TEST(Number, AsInt64Bounds) {
  EXPECT_EQ(Decimal("-9223372036854775808").AsInt64(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(Decimal("9223372036854775808").AsInt64(), std::nullopt);
  EXPECT_EQ(Number::Uint(uint64_t{1} << 63).AsInt64(), std::nullopt);
  EXPECT_EQ(Decimal("2.5").AsInt64(), std::nullopt);
}

}  // namespace
}  // namespace schema
