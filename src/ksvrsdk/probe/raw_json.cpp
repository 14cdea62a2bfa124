/*
 * Walks JSON text by position to find where values begin and end, without building a tree. The
 * skip helpers each take a position and return the one just past what they skipped, or kNone, and
 * the two public functions chain them over an object's members or an array's elements. Results are
 * views into the caller's text, so that text must outlive them. The scan checks only as much
 * syntax as it needs to keep its place, which is why the text has to have decoded beforehand.
 */
#include "ksvrsdk/probe/raw_json.h"

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace ksvrsdk {
namespace {

constexpr size_t kNone = std::string_view::npos;

size_t skipBlanks(std::string_view text, size_t pos) {
  while (pos < text.size() &&
         (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n')) {
    ++pos;
  }
  return pos;
}

// The position after the string that starts at `pos` (a quote), or kNone.
size_t skipString(std::string_view text, size_t pos) {
  for (size_t i = pos + 1; i < text.size(); ++i) {
    // A backslash also consumes the character after it, so an escaped quote does not end the
    // string. For the six characters "a\"b" the result is pos + 6.
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return kNone;
}

// The position after the value that starts at `pos`, or kNone. Nesting is counted, not
// recursed into, so depth costs no stack.
size_t skipValue(std::string_view text, size_t pos) {
  if (pos >= text.size()) return kNone;
  const char first = text[pos];
  if (first == '"') return skipString(text, pos);
  if (first != '{' && first != '[') {
    size_t end = pos;
    while (end < text.size() && std::string_view(",]} \t\r\n").find(text[end]) == kNone) ++end;
    // No characters before a delimiter means a value is missing, as after the comma in [1,].
    return end == pos ? kNone : end;
  }
  size_t depth = 0;
  for (size_t i = pos; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // skipString returns the position after the closing quote, so i steps back one to balance
      // the loop's own increment. The kNone test must come before that step. Skipping whole
      // strings keeps brackets inside them out of the count.
      i = skipString(text, i);
      if (i == kNone) return kNone;
      --i;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      // The first character is a bracket, so depth is at least 1 before any decrement. In
      // {"a":[1]} it runs 1, 2, 1, 0 and the result is pos + 9.
      if (--depth == 0) return i + 1;
    }
  }
  return kNone;
}

// The decoded text of the string token `token`, so escaped keys compare by what they say.
std::optional<std::string> keyText(std::string_view token) {
  // Bad text gives a discarded value, which is not a string either, so one test covers both cases.
  nlohmann::json key = nlohmann::json::parse(token, nullptr, false);
  if (!key.is_string()) return std::nullopt;
  return key.get<std::string>();
}

}  // namespace

std::optional<std::string_view> RawMember(std::string_view text, std::string_view key) {
  size_t pos = skipBlanks(text, 0);
  if (pos >= text.size() || text[pos] != '{') return std::nullopt;
  std::optional<std::string_view> found;
  pos = skipBlanks(text, pos + 1);
  if (pos < text.size() && text[pos] == '}') return found;
  while (pos < text.size() && text[pos] == '"') {
    const size_t key_end = skipString(text, pos);
    if (key_end == kNone) return std::nullopt;
    const auto name = keyText(text.substr(pos, key_end - pos));
    pos = skipBlanks(text, key_end);
    if (!name || pos >= text.size() || text[pos] != ':') return std::nullopt;
    pos = skipBlanks(text, pos + 1);
    const size_t value_end = skipValue(text, pos);
    if (value_end == kNone) return std::nullopt;
    // The scan goes on after a match so that a later duplicate replaces it, in line with
    // nlohmann's parser, which also keeps the last. A match is returned only once the closing
    // brace is reached.
    if (*name == key) found = text.substr(pos, value_end - pos);
    pos = skipBlanks(text, value_end);
    if (pos < text.size() && text[pos] == '}') return found;
    if (pos >= text.size() || text[pos] != ',') return std::nullopt;
    pos = skipBlanks(text, pos + 1);
  }
  return std::nullopt;
}

// All or nothing: text that breaks off or has an unexpected character gives an empty list, never
// the elements found so far, so indexes stay in step with the parsed array.
std::vector<std::string_view> RawElements(std::string_view text) {
  std::vector<std::string_view> elements;
  size_t pos = skipBlanks(text, 0);
  if (pos >= text.size() || text[pos] != '[') return {};
  pos = skipBlanks(text, pos + 1);
  if (pos < text.size() && text[pos] == ']') return elements;
  while (pos < text.size()) {
    const size_t end = skipValue(text, pos);
    if (end == kNone) return {};
    elements.push_back(text.substr(pos, end - pos));
    pos = skipBlanks(text, end);
    if (pos < text.size() && text[pos] == ']') return elements;
    if (pos >= text.size() || text[pos] != ',') return {};
    pos = skipBlanks(text, pos + 1);
  }
  return {};
}

}  // namespace ksvrsdk
