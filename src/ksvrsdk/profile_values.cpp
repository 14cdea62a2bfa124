// Lenient value conversions for the profile decoder. Texts of parse errors follow the form
// "strconv.ParseInt: parsing \"x\": invalid syntax", quoted with Go string-literal escapes.
#include "ksvrsdk/profile_values.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>

namespace ksvrsdk {
namespace {

using nlohmann::json;

// Used when the JSON type, or the size of a number, rules out a conversion; text that fails to
// parse gets a numError message instead.
base::Error unconvertible(const std::string& path, std::string_view type_name, const json& value) {
  return base::Error(fmt::format("'{}' expected type '{}', got unconvertible type '{}'", path,
                                 type_name, GoTypeName(value)));
}

// Decodes one UTF-8 sequence at s[i]; nullopt for an invalid byte. Advances i past what it read.
std::optional<char32_t> nextRune(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The leading bits give the number of continuation bytes: 0x41 has 0, 0xC3 has 1, 0xE2 has 2 and
  // 0xF0 has 3. A stray continuation byte such as 0x80 gives -1.
  int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
  // Also catches a sequence cut off by the end of the text, so the reads of s[i + k] below stay in
  // bounds.
  if (extra < 0 || i + extra >= s.size()) {
    ++i;
    return std::nullopt;
  }
  // Shifting the mask keeps just the payload bits of the lead byte: 0x1F, 0x0F or 0x07. For C3 A9,
  // 0xC3 gives 3, and (3 << 6) | 0x29 is 0xE9.
  char32_t r = extra == 0 ? c : c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc >> 6) != 0x2) {
      // Advances by one byte only, so the byte that broke the sequence is read again as a start of
      // its own: C3 41 gives an invalid byte and then "A".
      ++i;
      return std::nullopt;
    }
    r = (r << 6) | (cc & 0x3F);
  }
  // The smallest value that needs each length. An overlong form such as C0 80, which decodes to 0
  // with one extra byte, falls below 0x80 and is refused, as are surrogates and values past
  // 0x10FFFF.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (r < kMin[extra] || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) {
    ++i;
    return std::nullopt;
  }
  i += extra + 1;
  return r;
}

// Spaces other than U+0020, format and control characters, private use and noncharacters.
bool isPrintable(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  if (r < 0xA0 || r == 0xA0 || r == 0xAD || r == 0x1680 || r == 0x180E || r == 0x3000) {
    return false;
  }
  if ((r >= 0x2000 && r <= 0x200F) || (r >= 0x2028 && r <= 0x202F) ||
      (r >= 0x205F && r <= 0x206F)) {
    return false;
  }
  if (r == 0xFEFF || (r >= 0xFFF9 && r <= 0xFFFB) || (r >= 0xE000 && r <= 0xF8FF)) return false;
  // The mask ignores the plane and the lowest bit, so it catches the last two code points of each
  // plane, such as 0xFFFE and 0x1FFFF.
  if ((r & 0xFFFE) == 0xFFFE || (r >= 0xFDD0 && r <= 0xFDEF) || r >= 0xF0000) return false;
  return true;
}

// `s` in double quotes with Go's string-literal escapes.
std::string quote(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    // nextRune moves i, so the start is kept to reach the raw bytes of what was read.
    size_t start = i;
    std::optional<char32_t> r = nextRune(s, i);
    if (!r) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(s[start]));
    } else if (*r == '"' || *r == '\\') {
      out += '\\';
      out += static_cast<char>(*r);
    } else if (isPrintable(*r)) {
      // Copies the original bytes rather than encoding the character again.
      out.append(s.substr(start, i - start));
    } else {
      switch (*r) {
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\v':
          out += "\\v";
          break;
        default:
          // Control characters without a short escape use two hex digits; others use four, or
          // eight from 0x10000 up, so U+F0000 becomes \U000f0000.
          if (*r < 0x20 || *r == 0x7F) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned>(*r));
          } else if (*r < 0x10000) {
            out += fmt::format("\\u{:04x}", static_cast<unsigned>(*r));
          } else {
            out += fmt::format("\\U{:08x}", static_cast<unsigned>(*r));
          }
      }
    }
  }
  return out + "\"";
}

// The text is quoted in full, so control characters and broken UTF-8 cannot disturb the message.
std::string numError(std::string_view func, std::string_view text, std::string_view reason) {
  return fmt::format("strconv.{}: parsing {}: {}", func, quote(text), reason);
}

unsigned digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Larger than any base parseInt uses, so its single d >= base test refuses both foreign
  // characters and digits too big for the base.
  return 99;
}

// A signed 64-bit integer from decimal, 0x-hexadecimal or 0-octal text, or the parse error.
base::Result<int64_t> parseInt(std::string_view text) {
  auto syntax = [&] { return base::Error(numError("ParseInt", text, "invalid syntax")); };
  auto range = [&] { return base::Error(numError("ParseInt", text, "value out of range")); };
  // Sign and prefix are cut from this copy; text stays whole for the error messages.
  std::string_view s = text;
  if (s.empty()) return syntax();
  bool negative = s[0] == '-';
  if (s[0] == '+' || s[0] == '-') s.remove_prefix(1);
  if (s.empty()) return syntax();
  unsigned base = 10;
  if (s[0] == '0') {
    // Hexadecimal needs at least one digit after the prefix. A bare "0x" is therefore read as
    // octal and fails on the "x", while "0" leaves no digits and yields 0.
    bool hex = s.size() >= 3 && (s[1] == 'x' || s[1] == 'X');
    base = hex ? 16 : 8;
    s.remove_prefix(hex ? 2 : 1);
  }
  // Digits overflowing 64 unsigned bits are out of range even when bad syntax follows them.
  uint64_t n = 0;
  for (char c : s) {
    unsigned d = digitValue(c);
    if (d >= base) return syntax();
    // Rearranged from n * base + d > max so that the test itself cannot overflow.
    if (n > (std::numeric_limits<uint64_t>::max() - d) / base) return range();
    n = n * base + d;
  }
  // The magnitude 2^63 fits only as a negative number. It is returned as the minimum directly,
  // since negating it as a signed value would overflow.
  constexpr uint64_t kLimit = uint64_t{1} << 63;
  if (n > kLimit || (n == kLimit && !negative)) return range();
  if (n == kLimit) return std::numeric_limits<int64_t>::min();
  int64_t v = static_cast<int64_t>(n);
  return negative ? -v : v;
}

// Only these spellings count; mixed case such as "tRUE" gives nullopt.
std::optional<bool> parseBool(std::string_view s) {
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") {
    return false;
  }
  return std::nullopt;
}

// The shortest text that reads back as `v`, in positional notation.
std::string formatFloat(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  // Positional notation can be long: the largest doubles have 309 digits and the smallest more
  // than 320 decimal places, which this buffer holds.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string_view GoKind(const json& value) {
  switch (value.type()) {
    case json::value_t::string:
      return "string";
    case json::value_t::boolean:
      return "bool";
    // All three number kinds share one name, so an integer such as 5 is also described as
    // "float64".
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "float64";
    case json::value_t::array:
      return "slice";
    case json::value_t::object:
      return "map";
    default:
      return "invalid";
  }
}

std::string_view GoTypeName(const json& value) {
  switch (value.type()) {
    case json::value_t::array:
      return "[]interface {}";
    case json::value_t::object:
      return "map[string]interface {}";
    // Only lists and maps are named differently from their kind.
    default:
      return GoKind(value);
  }
}

// On failure *out keeps its earlier value. The breaks out of the switch all end in the same
// unconvertible error.
base::Status ConvertToInt64(const std::string& path, const json& value, int64_t* out) {
  switch (value.type()) {
    case json::value_t::number_integer:
      *out = value.get<int64_t>();
      return base::Ok();
    case json::value_t::number_unsigned: {
      uint64_t u = value.get<uint64_t>();
      // The JSON parser stores non-negative integers as unsigned, so ordinary positive numbers
      // come this way and only those above 2^63 - 1 are refused.
      if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) break;
      *out = static_cast<int64_t>(u);
      return base::Ok();
    }
    case json::value_t::number_float: {
      double t = std::trunc(value.get<double>());
      // The upper bound is exclusive because 2^63 is exactly representable as a double but not as
      // int64_t. The negated form also refuses NaN, for which both comparisons are false.
      if (!(t >= -0x1p63 && t < 0x1p63)) break;
      *out = static_cast<int64_t>(t);
      return base::Ok();
    }
    case json::value_t::boolean:
      *out = value.get<bool>() ? 1 : 0;
      return base::Ok();
    case json::value_t::string: {
      // Empty text is a syntax error here, whereas ConvertToBool takes it as false.
      base::Result<int64_t> parsed = parseInt(value.get_ref<const std::string&>());
      if (!parsed.ok()) {
        return base::Error(
            fmt::format("cannot parse '{}' as int: {}", path, parsed.error().message()));
      }
      *out = *parsed;
      return base::Ok();
    }
    default:
      break;
  }
  return unconvertible(path, "int64", value);
}

base::Status ConvertToBool(const std::string& path, const json& value, bool* out) {
  switch (value.type()) {
    case json::value_t::boolean:
      *out = value.get<bool>();
      return base::Ok();
    // Going through double is harmless for large integers: rounding never turns a non-zero integer
    // into 0.
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      *out = value.get<double>() != 0;
      return base::Ok();
    case json::value_t::string: {
      const std::string& s = value.get_ref<const std::string&>();
      std::optional<bool> parsed = parseBool(s);
      if (!parsed && !s.empty()) {
        return base::Error(fmt::format("cannot parse '{}' as bool: {}", path,
                                       numError("ParseBool", s, "invalid syntax")));
      }
      *out = parsed.value_or(false);
      return base::Ok();
    }
    default:
      return unconvertible(path, "bool", value);
  }
}

base::Status ConvertToString(const std::string& path, const json& value, std::string_view type_name,
                             std::string* out) {
  switch (value.type()) {
    case json::value_t::string:
      *out = value.get<std::string>();
      return base::Ok();
    case json::value_t::boolean:
      *out = std::string(1, value.get<bool>() ? '1' : '0');
      return base::Ok();
    case json::value_t::number_integer:
      *out = std::to_string(value.get<int64_t>());
      return base::Ok();
    case json::value_t::number_unsigned:
      *out = std::to_string(value.get<uint64_t>());
      return base::Ok();
    // A whole number loses its fraction and a large one its exponent: 2.0 becomes "2" and 1e21
    // becomes a 1 with 21 zeros.
    case json::value_t::number_float:
      *out = formatFloat(value.get<double>());
      return base::Ok();
    default:
      return unconvertible(path, type_name, value);
  }
}

bool EqualFoldKey(std::string_view name, std::string_view key) {
  size_t i = 0;
  // The key is walked by bytes and the name by code points, which line up because the key is
  // ASCII.
  for (char k : key) {
    if (i >= name.size()) return false;
    std::optional<char32_t> r = nextRune(name, i);
    // A name with broken UTF-8 never matches, not even by its raw bytes.
    if (!r) return false;
    char lower = (k >= 'A' && k <= 'Z') ? static_cast<char>(k - 'A' + 'a') : k;
    char32_t rl = (*r >= 'A' && *r <= 'Z') ? *r - 'A' + 'a' : *r;
    if (rl == static_cast<char32_t>(lower)) continue;
    // Two non-ASCII characters fold to ASCII letters: the Kelvin sign U+212A to "k" and the long s
    // U+017F to "s". A "backupRecord" spelled with the Kelvin sign thus matches.
    if (lower == 'k' && *r == 0x212A) continue;
    if (lower == 's' && *r == 0x17F) continue;
    return false;
  }
  // Refuses names that merely begin with the key, such as "orders" for "order".
  return i == name.size();
}

}  // namespace ksvrsdk
