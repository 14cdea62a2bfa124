// A lossless number: kept as the int64, uint64, double or decimal text it arrived as.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace schema {

class Number {
 public:
  enum class Repr { kInt64, kUint64, kDouble, kDecimal };

  Number() = default;
  static Number Int(int64_t v);
  static Number Uint(uint64_t v);
  static Number Double(double v);
  // Decimal text such as "-12", "0.1" or "1e3"; an error when the text is not a number.
  static base::Result<Number> FromDecimal(std::string_view text);

  Repr repr() const { return repr_; }

  // The value as an int64 when it is an integer in range.
  std::optional<int64_t> AsInt64() const;
  // The nearest double.
  double AsDouble() const;
  // The double equal to this value, when one exists (infinities included).
  std::optional<double> ExactDouble() const;
  // Canonical plain decimal text without exponent: "3", "-0.25", "18446744073709551616"; every
  // digit of an integer, the shortest round-trip text of a fractional double.
  std::string ToString() const;

  bool IsInteger() const;

  // Equal by value: the canonical decimal texts match.
  bool operator==(const Number& other) const { return ToString() == other.ToString(); }
  bool operator!=(const Number& other) const { return !(*this == other); }

 private:
  Repr repr_ = Repr::kInt64;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double d_ = 0;
  std::string text_;  // canonical text for kDecimal
};

}  // namespace schema
