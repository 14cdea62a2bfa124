/*
 * Keeps a number in the form it arrived in and converts it on request. Canonical decimal text is
 * the common ground: ToString produces it for finite values of each form, and equality, IsInteger
 * and the exactness test for decimals compare or inspect that text. FromDecimal normalizes its
 * input once, so later calls can use the stored text as it is.
 */
#include "schema/host/number.h"

#include <fmt/format.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace schema {
namespace {

// Exponents beyond this are rejected: every double fits, and the canonical text of a short input
// stays short (it is stored expanded, without exponent).
constexpr long long kMaxExponent = 400;

// Turns "[-]digits[.digits][e[+-]digits]" into canonical plain text: no exponent, no leading
// zeros, no trailing fractional zeros, "0" for zero.
std::optional<std::string> canonicalDecimal(std::string_view s) {
  bool negative = false;
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  std::string digits;
  // Counts the digits before the point, with -1 while no point has been seen. "12.5" gives digits
  // "125" and position 2.
  long long point_pos = -1;
  size_t start = i;
  for (; i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.'); ++i) {
    if (s[i] == '.') {
      if (point_pos >= 0) return std::nullopt;
      point_pos = static_cast<long long>(digits.size());
    } else {
      digits.push_back(s[i]);
    }
  }
  // Refuses text without a digit, such as "", "-" or ".".
  if (digits.empty() || i == start) return std::nullopt;
  if (point_pos < 0) point_pos = static_cast<long long>(digits.size());
  if (i < s.size()) {
    if (s[i] != 'e' && s[i] != 'E') return std::nullopt;
    ++i;
    bool exp_neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) exp_neg = s[i++] == '-';
    if (i >= s.size()) return std::nullopt;
    long long exp = 0;
    for (; i < s.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
      exp = exp * 10 + (s[i] - '0');
      // Tested after each digit, so a very long exponent is refused before `exp` can overflow.
      if (exp > kMaxExponent) return std::nullopt;
    }
    // The exponent only shifts the point. "1.5e3" has digits "15" and position 1, which becomes 4,
    // and padding gives "1500". "25e-3" goes from 2 to -1, and one zero in front gives "0.025".
    point_pos += exp_neg ? -exp : exp;
  }
  // Place the point: pad with zeros where it falls outside the digits.
  if (point_pos < 0) {
    digits.insert(0, static_cast<size_t>(-point_pos), '0');
    point_pos = 0;
  }
  if (point_pos > static_cast<long long>(digits.size())) {
    digits.append(static_cast<size_t>(point_pos) - digits.size(), '0');
  }
  std::string int_part = digits.substr(0, static_cast<size_t>(point_pos));
  std::string frac_part = digits.substr(static_cast<size_t>(point_pos));
  size_t nz = int_part.find_first_not_of('0');
  int_part = nz == std::string::npos ? "0" : int_part.substr(nz);
  size_t last = frac_part.find_last_not_of('0');
  frac_part = last == std::string::npos ? "" : frac_part.substr(0, last + 1);
  // Appended piece by piece: GCC 12 reports a false -Wrestrict for inserting at the front.
  std::string out;
  // Zero drops its sign, so "-0.0" becomes "0" and compares equal to it.
  if (negative && (int_part != "0" || !frac_part.empty())) out.push_back('-');
  out += int_part;
  if (!frac_part.empty()) {
    out.push_back('.');
    out += frac_part;
  }
  return out;
}

}  // namespace

Number Number::Int(int64_t v) {
  Number n;
  n.repr_ = Repr::kInt64;
  n.i_ = v;
  return n;
}

Number Number::Uint(uint64_t v) {
  Number n;
  n.repr_ = Repr::kUint64;
  n.u_ = v;
  return n;
}

Number Number::Double(double v) {
  Number n;
  n.repr_ = Repr::kDouble;
  n.d_ = v;
  return n;
}

// Words such as "NaN" or "Inf" are errors here, since they hold no digits; those values can only
// come in through Double.
base::Result<Number> Number::FromDecimal(std::string_view text) {
  auto canonical = canonicalDecimal(text);
  if (!canonical) return base::Error(fmt::format("\"{}\" is not a number", text));
  Number n;
  n.repr_ = Repr::kDecimal;
  n.text_ = *canonical;
  return n;
}

std::string Number::ToString() const {
  switch (repr_) {
    case Repr::kInt64:
      return std::to_string(i_);
    case Repr::kUint64:
      return std::to_string(u_);
    case Repr::kDouble: {
      // Equality compares these texts, so two NaN values are equal here, unlike in floating-point
      // comparison.
      if (std::isnan(d_)) return "NaN";
      if (std::isinf(d_)) return d_ > 0 ? "+Inf" : "-Inf";
      // Integers compare exactly, so an integral double prints every digit of its value; other
      // doubles print the shortest text that reads back as the same double.
      if (std::trunc(d_) == d_) {
        // The largest finite double has 309 integer digits, so the buffer also has room for a
        // sign.
        char buf[400];
        auto printed = std::to_chars(buf, buf + sizeof buf, d_, std::chars_format::fixed, 0);
        return canonicalDecimal(std::string_view(buf, printed.ptr - buf)).value_or("0");
      }
      // fmt may print a small value with an exponent, such as 1e-07; canonicalDecimal expands it.
      return canonicalDecimal(fmt::format("{}", d_)).value_or("0");
    }
    case Repr::kDecimal:
      return text_;
  }
  return "0";
}

// Judges the value and not the form: decimal "3.00" is stored as "3" and counts as an integer.
bool Number::IsInteger() const {
  std::string s = ToString();
  return s.find('.') == std::string::npos && s != "NaN" && s != "+Inf" && s != "-Inf";
}

std::optional<int64_t> Number::AsInt64() const {
  switch (repr_) {
    case Repr::kInt64:
      return i_;
    case Repr::kUint64:
      if (u_ > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<int64_t>(u_);
    default: {
      if (!IsInteger()) return std::nullopt;
      std::string s = ToString();
      // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
      // otherwise be taken for a new one.
      errno = 0;
      char* end = nullptr;
      long long v = std::strtoll(s.c_str(), &end, 10);
      if (errno == ERANGE || end == s.c_str() || *end != '\0') return std::nullopt;
      return static_cast<int64_t>(v);
    }
  }
}

std::optional<double> Number::ExactDouble() const {
  switch (repr_) {
    case Repr::kInt64: {
      double d = static_cast<double>(i_);
      // The range test must come before the cast back: INT64_MAX rounds up to 2^63, which does not
      // fit int64_t, and that conversion is undefined. The round trip then finds lost digits:
      // 9007199254740993 becomes 9007199254740992 and gives nullopt.
      if (d >= 0x1p63 || static_cast<int64_t>(d) != i_) return std::nullopt;
      return d;
    }
    case Repr::kUint64: {
      double d = static_cast<double>(u_);
      // Same order as for int64: UINT64_MAX rounds up to 2^64, which must be caught before the
      // cast.
      if (d >= 0x1p64 || static_cast<uint64_t>(d) != u_) return std::nullopt;
      return d;
    }
    case Repr::kDouble:
      if (std::isnan(d_)) return std::nullopt;
      return d_;
    case Repr::kDecimal: {
      double d = 0;
      auto parsed = std::from_chars(text_.data(), text_.data() + text_.size(), d);
      if (parsed.ec != std::errc() || !std::isfinite(d)) return std::nullopt;
      // A finite double has at most 1074 fractional digits: printing that many is exact.
      char buf[1536];
      // A sign, 309 integer digits, the point and 1100 decimals come to 1411 characters, which fit
      // the buffer.
      auto printed = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 1100);
      if (printed.ec != std::errc()) return std::nullopt;
      // Both sides are canonical, so equal text means equal value. "0.5" passes; "0.1" fails
      // because its nearest double prints as 0.1000000000000000055 and further digits.
      if (canonicalDecimal(std::string_view(buf, printed.ptr - buf)) != text_) return std::nullopt;
      return d;
    }
  }
  return std::nullopt;
}

double Number::AsDouble() const {
  switch (repr_) {
    case Repr::kInt64:
      return static_cast<double>(i_);
    case Repr::kUint64:
      return static_cast<double>(u_);
    case Repr::kDouble:
      return d_;
    case Repr::kDecimal:
      // Rounds to the nearest double; text beyond the double range, such as that of "1e400", gives
      // infinity.
      return std::strtod(text_.c_str(), nullptr);
  }
  return 0;
}

}  // namespace schema
