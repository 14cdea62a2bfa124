/*
 * Builds Go's textual forms of strings, lists, JSON values and errors by walking the value and
 * appending to a string. Two recursive walkers handle JSON: GoJSON writes the plain form with bare
 * text, and goSyntaxInterface the typed form, where text goes through GoQuote. GoQuote decodes one
 * code point at a time and picks between copying and escaping it. Nothing is shared between calls
 * except the constant digit table.
 */
#include "base/gofmt.h"

#include <cstdint>

namespace base {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Decodes one UTF-8 sequence at the start of `s`; returns its length, or 0 when it is invalid
// (truncated, overlong, a surrogate or above U+10FFFF).
size_t decodeRune(std::string_view s, char32_t* rune) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) {
    *rune = b0;
    return 1;
  }
  size_t len;
  char32_t r;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, r = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, r = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, r = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    r = (r << 6) | (b & 0x3F);
  }
  if (r < min || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return 0;
  *rune = r;
  return len;
}

// Takes a decoded code point. Ranges listed here are escaped by GoQuote, among them the no-break
// space, the soft hyphen, zero-width characters and private use areas; the ASCII space passes.
bool isPrint(char32_t r) {
  if (r < 0x20 || (r >= 0x7F && r <= 0xA0) || r == 0xAD) return false;
  if (r == 0x1680 || (r >= 0x2000 && r <= 0x200F) || (r >= 0x2028 && r <= 0x202F)) return false;
  if ((r >= 0x205F && r <= 0x206F) || r == 0x3000 || r == 0xFEFF) return false;
  if ((r >= 0xE000 && r <= 0xF8FF) || (r >= 0xFFF9 && r <= 0xFFFB)) return false;
  // The mask ignores bit 0 and the plane number, so it catches the last two code points of each
  // plane: 0x1FFFF & 0xFFFE is 0xFFFE.
  if ((r & 0xFFFE) == 0xFFFE || r >= 0xF0000) return false;
  return true;
}

// Writes exactly `digits` digits, highest first, padded with zeros: value 7 with 2 digits starts
// at shift 4 and gives "07".
void appendHex(std::string* out, uint32_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out->push_back(kHex[(value >> shift) & 0xF]);
}

void appendEscaped(std::string* out, char32_t r) {
  switch (r) {
    case '\a':
      *out += "\\a";
      return;
    case '\b':
      *out += "\\b";
      return;
    case '\f':
      *out += "\\f";
      return;
    case '\n':
      *out += "\\n";
      return;
    case '\r':
      *out += "\\r";
      return;
    case '\t':
      *out += "\\t";
      return;
    case '\v':
      *out += "\\v";
      return;
    default:
      break;
  }
  if (r < 0x20 || r == 0x7F) {
    *out += "\\x";
    appendHex(out, r, 2);
  } else if (r < 0x10000) {
    *out += "\\u";
    appendHex(out, r, 4);
  } else {
    *out += "\\U";
    appendHex(out, r, 8);
  }
}

std::string numberText(const nlohmann::json& n) {
  if (n.is_number_integer()) return n.dump();
  double d = n.get<double>();
  return nlohmann::json(d).dump();
}

std::string goSyntaxInterface(const nlohmann::json& v);

std::string goSyntaxMapBody(const nlohmann::json& object) {
  std::string out = "map[string]interface {}{";
  bool first = true;
  // nlohmann::json keeps object keys sorted, which matches the key order in which Go prints maps.
  for (const auto& [k, v] : object.items()) {
    if (!first) out += ", ";
    first = false;
    out += GoQuote(k) + ":" + goSyntaxInterface(v);
  }
  return out + "}";
}

std::string goSyntaxInterface(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "interface {}(nil)";
    case nlohmann::json::value_t::string:
      return GoQuote(v.get_ref<const std::string&>());
    case nlohmann::json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::array: {
      std::string out = "[]interface {}{";
      for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + goSyntaxInterface(v[i]);
      return out + "}";
    }
    case nlohmann::json::value_t::object:
      return goSyntaxMapBody(v);
    default:
      return numberText(v);
  }
}

}  // namespace

std::string GoQuote(std::string_view s) {
  std::string out = "\"";
  while (!s.empty()) {
    char32_t r = 0;
    const size_t len = decodeRune(s, &r);
    if (len == 0) {
      out += "\\x";
      appendHex(&out, static_cast<unsigned char>(s[0]), 2);
      // Drops just the one bad byte, so decoding resumes at the next: FF 41 becomes \xffA.
      s.remove_prefix(1);
      continue;
    }
    if (r == '"' || r == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(r));
    } else if (isPrint(r)) {
      out.append(s.substr(0, len));
    } else {
      appendEscaped(&out, r);
    }
    s.remove_prefix(len);
  }
  out.push_back('"');
  return out;
}

std::string GoList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? " " : "") + items[i];
  return out + "]";
}

std::string GoSyntaxList(const std::optional<std::vector<std::string>>& items) {
  // Absent and empty differ here: an empty list prints as []string{}.
  if (!items) return "[]string(nil)";
  std::string out = "[]string{";
  for (size_t i = 0; i < items->size(); ++i) {
    out += (i ? ", " : "") + GoQuote((*items)[i]);
  }
  return out + "}";
}

// Strings stay unquoted at every depth, so the output cannot be parsed back: ["a b"] and ["a",
// "b"] both print as [a b].
std::string GoJSON(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "<nil>";
    case nlohmann::json::value_t::string:
      return value.get_ref<const std::string&>();
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::array: {
      std::string out = "[";
      for (size_t i = 0; i < value.size(); ++i) out += (i ? " " : "") + GoJSON(value[i]);
      return out + "]";
    }
    case nlohmann::json::value_t::object: {
      std::string out = "map[";
      bool first = true;
      for (const auto& [k, v] : value.items()) {
        if (!first) out += " ";
        first = false;
        out += k + ":" + GoJSON(v);
      }
      return out + "]";
    }
    default:
      return numberText(value);
  }
}

std::string GoSyntaxJSONObject(const nlohmann::json& object) {
  // Any value that is not an object, an array or a string included, takes the nil form.
  if (!object.is_object()) return "map[string]interface {}(nil)";
  return goSyntaxMapBody(object);
}

std::string GoSyntaxError(const base::Error& error) {
  return "&errors.errorString{s:" + GoQuote(error.message()) + "}";
}

}  // namespace base
