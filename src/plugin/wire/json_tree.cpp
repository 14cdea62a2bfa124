/*
 * Turns JSON text into a tree of JsonNode and a tree back into compact text. One Parser serves one
 * document: Document() starts value(), which picks a branch by the first character and recurses
 * through array() and object(). The parsing methods share the cursor pos_ and return false on
 * failure, so a fault unwinds straight up to Document(), which makes a single error of it. dump()
 * walks the finished tree and writes number text back unchanged.
 */
#include "plugin/wire/json_tree.h"

#include <fmt/format.h>

#include "plugin/wire/json_text.h"

namespace plugin::wire {
namespace {

using JsonKind = JsonNode::Kind;

// A recursive-descent parser that keeps every number's text as written, so that numbers of any
// size or precision come through (a double-based parser refuses those beyond its range).
class Parser {
 public:
  // Keeps only a view of the text, so the buffer must outlive the parser. The nodes copy what they
  // need and do not refer to it afterwards.
  Parser(std::string_view text, size_t max_depth) : text_(text), max_depth_(max_depth) {}

  base::Result<JsonNode> Document() {
    JsonNode root;
    if (!value(root, 0)) return failure();
    skipSpace();
    // The whole input must be used up: for "true x" the literal ends at 4, the space is skipped,
    // and the error names offset 5.
    if (pos_ == text_.size()) return root;
    fail("unexpected text after the document");
    return failure();
  }

 private:
  // Keeps the first message, and returns false so that callers can write `return fail(...)`. pos_
  // is not saved with it, so nothing may move the cursor between a failure and failure().
  bool fail(const std::string& what) {
    if (error_.empty()) error_ = what;
    return false;
  }
  base::Error failure() const {
    // Excess depth has its own message, because enter() sets only the flag and leaves error_
    // empty.
    if (too_deep_) return base::Error("JSON nested too deeply");
    return base::Error(fmt::format("parse error at offset {}: {}", pos_, error_));
  }

  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  void skipSpace() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
      ++pos_;
  }
  bool literal(std::string_view word) {
    // At the end of a short input substr gives fewer characters, so "nul" fails the comparison and
    // is not read past. "nullx" passes here, and the caller then stumbles over the x.
    if (text_.substr(pos_, word.size()) != word) return fail("invalid literal");
    pos_ += word.size();
    return true;
  }

  // `out` must be a fresh node: the false branch relies on the default of `boolean`, and string()
  // appends to the text it is given. `depth` counts the arrays and objects around this value.
  bool value(JsonNode& out, size_t depth) {
    skipSpace();
    if (atEnd()) return fail("unexpected end of input");
    switch (peek()) {
      case 'n':
        out.kind = JsonKind::kNull;
        return literal("null");
      case 't':
        out.kind = JsonKind::kBool;
        out.boolean = true;
        return literal("true");
      case 'f':
        out.kind = JsonKind::kBool;
        return literal("false");
      case '"':
        out.kind = JsonKind::kString;
        return string(out.text);
      case '[':
        out.kind = JsonKind::kArray;
        return array(out, depth + 1);
      case '{':
        out.kind = JsonKind::kObject;
        return object(out, depth + 1);
      // Anything that starts no other value lands here too, so a stray letter or a ']' after a
      // trailing comma is reported by number() as "invalid value".
      default:
        out.kind = JsonKind::kNumber;
        return number(out.text);
    }
  }

  // Steps over the closing character of an array, object or string.
  bool close() {
    ++pos_;
    return true;
  }

  // The outermost array or object has depth 1. With max_depth 2, `[[1]]` passes and `[[[1]]]`
  // stops at the third bracket; with 0 only scalars parse. Checking before descending bounds the
  // recursion, and so the stack.
  bool enter(size_t depth) {
    if (depth <= max_depth_) return true;
    too_deep_ = true;
    return false;
  }

  bool array(JsonNode& out, size_t depth) {
    if (!enter(depth)) return false;
    ++pos_;
    skipSpace();
    if (!atEnd() && peek() == ']') return close();
    while (true) {
      out.items.emplace_back();
      // The reference to the last item stays valid during the call, since the recursion adds only
      // to that item's own vectors.
      if (!value(out.items.back(), depth)) return false;
      skipSpace();
      if (atEnd()) return fail("unexpected end of input in an array");
      if (peek() == ']') return close();
      if (peek() != ',') return fail("expected ',' or ']' in an array");
      ++pos_;
    }
  }

  bool object(JsonNode& out, size_t depth) {
    if (!enter(depth)) return false;
    ++pos_;
    skipSpace();
    if (!atEnd() && peek() == '}') return close();
    while (true) {
      skipSpace();
      if (atEnd() || peek() != '"') return fail("expected a string key in an object");
      JsonMember member;
      if (!string(member.key)) return false;
      skipSpace();
      if (atEnd() || peek() != ':') return fail("expected ':' after an object key");
      ++pos_;
      if (!value(member.value, depth)) return false;
      // Members are appended without a look at earlier keys, so a repeated key stays in the tree
      // twice, in document order.
      out.members.push_back(std::move(member));
      skipSpace();
      if (atEnd()) return fail("unexpected end of input in an object");
      if (peek() == '}') return close();
      if (peek() != ',') return fail("expected ',' or '}' in an object");
      ++pos_;
    }
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number(std::string& out) {
    const size_t start = pos_;
    auto digits = [&] {
      const size_t from = pos_;
      while (!atEnd() && peek() >= '0' && peek() <= '9') ++pos_;
      return pos_ > from;
    };
    if (!atEnd() && peek() == '-') ++pos_;
    // A leading zero stands alone: "01" ends after the 0, and the caller rejects the 1 that is
    // left over.
    if (!atEnd() && peek() == '0') {
      ++pos_;
    } else if (!digits()) {
      return fail("invalid value");
    }
    if (!atEnd() && peek() == '.') {
      ++pos_;
      if (!digits()) return fail("expected a digit after '.' in a number");
    }
    if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
      ++pos_;
      if (!atEnd() && (peek() == '+' || peek() == '-')) ++pos_;
      if (!digits()) return fail("expected a digit in a number's exponent");
    }
    // Copies the characters as written, so "1.50e+3" stays "1.50e+3" and no rounding can occur.
    out.assign(text_.substr(start, pos_ - start));
    return true;
  }

  bool hex4(uint32_t& out) {
    // pos_ never passes the end of the text, so this subtraction cannot wrap around.
    if (text_.size() - pos_ < 4) return fail("incomplete \\u escape");
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      out <<= 4;
      if (c >= '0' && c <= '9') {
        out |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        out |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        out |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return fail("invalid \\u escape");
      }
    }
    return true;
  }

  // Splits the code point into groups of six bits from the low end, with the lead byte giving the
  // length: 0x20ac becomes e2 82 ac. Surrogates must not get here; escape() rejects or combines
  // them first.
  static void appendUTF8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else {
      out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    }
  }

  bool escape(std::string& out) {
    if (atEnd()) return fail("unexpected end of input in a string");
    const char c = text_[pos_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out.push_back(c);
        return true;
      case 'b':
        out.push_back('\b');
        return true;
      case 'f':
        out.push_back('\f');
        return true;
      case 'n':
        out.push_back('\n');
        return true;
      case 'r':
        out.push_back('\r');
        return true;
      case 't':
        out.push_back('\t');
        return true;
      case 'u':
        break;
      default:
        return fail("invalid escape in a string");
    }
    uint32_t cp = 0;
    if (!hex4(cp)) return false;
    // A high surrogate consumes its low half below, so a low one met here has no partner.
    if (cp >= 0xdc00 && cp <= 0xdfff) return fail("a low surrogate without a high one");
    if (cp >= 0xd800 && cp <= 0xdbff) {
      uint32_t low = 0;
      if (text_.substr(pos_, 2) != "\\u") return fail("a high surrogate without a low one");
      pos_ += 2;
      if (!hex4(low)) return false;
      if (low < 0xdc00 || low > 0xdfff) return fail("a high surrogate without a low one");
      cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
    }
    appendUTF8(out, cp);
    return true;
  }

  bool string(std::string& out) {
    ++pos_;  // the opening quote
    while (true) {
      if (atEnd()) return fail("unexpected end of input in a string");
      const char c = peek();
      if (c == '"') return close();
      if (c == '\\') {
        ++pos_;
        if (!escape(out)) return false;
        continue;
      }
      // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
      // taken for control characters.
      if (static_cast<unsigned char>(c) < 0x20) return fail("a control character in a string");
      // Copies whole checked sequences. Together with the surrogate checks in escape(), this makes
      // every completed string valid UTF-8.
      const size_t n = UTF8SequenceLength(text_, pos_);
      if (n == 0) return fail("invalid UTF-8 in a string");
      out.append(text_.substr(pos_, n));
      pos_ += n;
    }
  }

  std::string_view text_;
  size_t max_depth_;
  size_t pos_ = 0;
  bool too_deep_ = false;
  std::string error_;
};

// Recurses once per level, so a parsed tree is bounded by the max_depth it was read with. Repeated
// keys are written as often as they occur.
void dump(const JsonNode& node, std::string& out) {
  switch (node.kind) {
    case JsonKind::kNull:
      out += "null";
      return;
    case JsonKind::kBool:
      out += node.boolean ? "true" : "false";
      return;
    case JsonKind::kNumber:
      out += node.text;
      return;
    case JsonKind::kString:
      // AppendJSONString adds nothing for text that is not UTF-8, so node strings and keys must be
      // valid, as those from string() are.
      AppendJSONString(out, node.text);
      return;
    case JsonKind::kArray:
      out += '[';
      for (size_t i = 0; i < node.items.size(); ++i) {
        if (i > 0) out += ',';
        dump(node.items[i], out);
      }
      out += ']';
      return;
    case JsonKind::kObject:
      out += '{';
      for (size_t i = 0; i < node.members.size(); ++i) {
        if (i > 0) out += ',';
        AppendJSONString(out, node.members[i].key);
        out += ':';
        dump(node.members[i].value, out);
      }
      out += '}';
      return;
  }
}

}  // namespace

base::Result<JsonNode> ParseJSONTree(std::string_view text, size_t max_depth) {
  return Parser(text, max_depth).Document();
}

std::string DumpJSONTree(const JsonNode& node) {
  std::string out;
  dump(node, out);
  return out;
}

}  // namespace plugin::wire
