/*
 * Lists the spellings under which one secret can turn up in text: itself, percent-encoded for a
 * form, a query or a path, and JSON-escaped up to three levels deep. SecretForms joins the results
 * of the two encoders and removes duplicates. Styles that differ only in the case of hex digits
 * are produced separately, since they are different strings.
 */
#include "base/secret_forms.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace base {
namespace {

enum class Hex { kUpper, kLower };

std::string hexByte(unsigned char c, Hex hex) {
  return hex == Hex::kUpper ? fmt::format("%{:02X}", c) : fmt::format("%{:02x}", c);
}

bool unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

// RFC 3986 lets a path segment carry the sub-delimiters, ":" and "@" as they are.
bool pathSafe(unsigned char c) {
  return unreserved(c) ||
         std::string_view("!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

// For "a b&c" the styles give "a+b%26c", "a%20b%26c" and "a%20b&c", in this order.
enum class Url { kForm, kQuery, kPath };

std::string urlEncoded(std::string_view text, Url url, Hex hex) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (url == Url::kPath ? pathSafe(c) : unreserved(c)) {
      out.push_back(ch);
    } else if (c == ' ' && url == Url::kForm) {
      out.push_back('+');
    } else {
      out += hexByte(c, hex);
    }
  }
  return out;
}

struct JsonStyle {
  bool slash;  // "/" as "\/"
  bool ascii;  // non-ASCII characters as \uXXXX
  bool html;   // "<", ">", "&" as \uXXXX
  Hex hex;
};

std::string unicodeEscape(uint32_t unit, Hex hex) {
  return hex == Hex::kUpper ? fmt::format("\\u{:04X}", unit) : fmt::format("\\u{:04x}", unit);
}

// The code point of the UTF-8 sequence at text[*at] (advancing *at past it), or nothing (and
// *at unchanged) when no well-formed sequence starts there.
bool decodeUTF8(std::string_view text, size_t* at, uint32_t* code) {
  const auto lead = static_cast<unsigned char>(text[*at]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || *at + length > text.size()) return false;
  // The shift drops the length bits of the lead byte: for C3 A9 the mask is 0x1F, leaving 3, and
  // the next byte makes it 0xE9.
  uint32_t value = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[*at + i]);
    if ((c & 0xC0) != 0x80) return false;
    value = (value << 6) | (c & 0x3F);
  }
  *at += length;
  *code = value;
  return true;
}

void appendNonASCII(std::string_view text, size_t* at, Hex hex, std::string* out) {
  uint32_t code = 0;
  if (!decodeUTF8(text, at, &code)) {
    // A byte that starts no sequence is copied as it is; stepping over it keeps the caller's loop
    // moving.
    out->push_back(text[(*at)++]);
    return;
  }
  if (code < 0x10000) {
    *out += unicodeEscape(code, hex);
    return;
  }
  // Beyond 0xFFFF JSON needs a surrogate pair: U+1F600 leaves 0xF600, whose upper bits give D83D
  // and lower ten bits DE00.
  code -= 0x10000;
  *out += unicodeEscape(0xD800 + (code >> 10), hex);
  *out += unicodeEscape(0xDC00 + (code & 0x3FF), hex);
}

std::string jsonEscaped(std::string_view text, const JsonStyle& style) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80 && style.ascii) {
      // appendNonASCII moves `at` past what it consumed, hence no ++at on this path.
      appendNonASCII(text, &at, style.hex, &out);
      continue;
    }
    ++at;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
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
      case '/':
        out += style.slash ? "\\/" : "/";
        break;
      case '<':
      case '>':
      case '&':
        out += style.html ? unicodeEscape(c, style.hex) : std::string(1, static_cast<char>(c));
        break;
      default:
        out += c < 0x20 ? unicodeEscape(c, style.hex) : std::string(1, static_cast<char>(c));
    }
  }
  return out;
}

void sortUnique(std::vector<std::string>* texts) {
  // std::unique drops only neighbouring duplicates, so the sort must come first.
  std::sort(texts->begin(), texts->end());
  texts->erase(std::unique(texts->begin(), texts->end()), texts->end());
}

// A JSON string inside a JSON answer that an error message quotes is escaped three times.
constexpr int kJsonDepth = 3;

// The JSON forms of `secret` down to kJsonDepth: every style first, then quoted again as a
// message quotes a text (only '"', '\' and control characters escaped).
std::vector<std::string> jsonForms(std::string_view secret) {
  std::vector<JsonStyle> styles;
  for (const Hex hex : {Hex::kUpper, Hex::kLower}) {
    for (const bool slash : {false, true}) {
      for (const bool ascii : {false, true}) {
        for (const bool html : {false, true}) styles.push_back({slash, ascii, html, hex});
      }
    }
  }
  std::vector<std::string> forms;
  std::vector<std::string> level = {std::string(secret)};
  for (int depth = 1; depth <= kJsonDepth; ++depth) {
    std::vector<std::string> next;
    for (const std::string& text : level) {
      for (const JsonStyle& style : styles) next.push_back(jsonEscaped(text, style));
    }
    // Without this a secret with nothing to escape would carry 16 equal texts into the next level;
    // with it, one.
    sortUnique(&next);
    forms.insert(forms.end(), next.begin(), next.end());
    level = std::move(next);
    // From the second level on one style is left, so a level never holds more than 16 texts. A
    // lone double quote has one backslash before it after the first level, three after the second
    // and seven after the third.
    styles = {{false, false, false, Hex::kLower}};
  }
  return forms;
}

}  // namespace

// URL encoding is applied to the plain secret only, not to its JSON forms. The result is sorted by
// bytes, not by length, and an empty secret gives one empty string.
std::vector<std::string> SecretForms(std::string_view secret) {
  std::vector<std::string> forms = jsonForms(secret);
  forms.emplace_back(secret);
  for (const Hex hex : {Hex::kUpper, Hex::kLower}) {
    for (const Url url : {Url::kForm, Url::kQuery, Url::kPath}) {
      forms.push_back(urlEncoded(secret, url, hex));
    }
  }
  sortUnique(&forms);
  return forms;
}

}  // namespace base
