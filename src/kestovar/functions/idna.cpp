/*
 * Converts a domain name between its ASCII and Unicode forms in one pass that both public
 * functions share. The UTF-8 bytes become code points, these are split at the full stops, and each
 * label is lower-cased, checked and turned into both forms at once. The direction only picks which
 * form is joined into the result, so a name passes or fails the same way in either direction. The
 * first fault ends the work with an error; no partial name is returned.
 */
#include "kestovar/functions/idna.h"

#include <vector>

#include <fmt/format.h>

#include "kestovar/functions/punycode.h"
#include "kestovar/functions/quoted_argument.h"

namespace kestovar::functions {

namespace {

constexpr size_t kMaxAsciiLabel = 63;
constexpr size_t kMaxAsciiName = 253;
constexpr std::string_view kAcePrefix = "xn--";

using CodePoints = std::vector<char32_t>;

base::Result<CodePoints> decodeUTF8(std::string_view text) {
  CodePoints out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The top bits of the first byte give the sequence length: 0xC3 is 110 00011, so two bytes. A
    // stray continuation byte matches no row and gets 0.
    const size_t len = b < 0x80           ? 1
                       : (b >> 5) == 0x6  ? 2
                       : (b >> 4) == 0xE  ? 3
                       : (b >> 3) == 0x1E ? 4
                                          : 0;
    // Must come before the loop below, which reads up to text[i + len - 1]; a length of 0 would
    // also leave `i` standing still.
    if (len == 0 || i + len > text.size()) return base::Error("the name is not valid UTF-8");
    // Keeps the payload bits of the lead byte. For C3 BC the mask is 0x7F >> 2 = 0x1F, leaving 3,
    // and the next byte gives 3 << 6 | 0x3C = 0xFC. One-byte characters skip the mask, as 0x7F >>
    // 1 would drop a payload bit.
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      const auto cont = static_cast<unsigned char>(text[i + k]);
      if ((cont >> 6) != 0x2) return base::Error("the name is not valid UTF-8");
      c = (c << 6) | (cont & 0x3F);
    }
    // The least code point that needs each length, indexed by `len`. It refuses overlong forms: C0
    // AF yields 0x2F, below the 0x80 that two bytes must reach.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      return base::Error("the name is not valid UTF-8");
    }
    out.push_back(c);
    i += len;
  }
  return out;
}

// Expects valid code points, as decodeUTF8 and PunycodeDecode deliver them; neither lets a
// surrogate or a value above U+10FFFF through.
std::string encodeUTF8(const CodePoints& points) {
  std::string out;
  for (char32_t c : points) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool isFullStop(char32_t c) { return c == '.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61; }

// The lower-case letter of `c` where the mapping is a fixed offset (ASCII, Latin-1, Greek,
// Cyrillic); other code points as they are.
char32_t lowerCase(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  // U+00D7, the multiplication sign, sits among the capitals but has no lower case; U+03A2 below
  // is an unassigned gap in the Greek ones.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  // This Cyrillic row lies 0x50 below its small letters: U+0401 becomes U+0451.
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

bool isCombiningMark(char32_t c) {
  return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F);
}

// Why `c` may not stand in a label; empty when it may.
std::string disallowed(char32_t c) {
  if (c < 0x80) {
    // Capitals are missing here because labels are lower-cased before they are checked; one that
    // got this far would be refused.
    const bool ldh = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    return ldh ? "" : "is not a letter, digit, \"-\" or \"_\"";
  }
  if (c <= 0x9F || c == 0xA0 || c == 0xAD) return "is a control or space character";
  if (c == 0x200C || c == 0x200D) return "is a joiner, which needs context IDNA does not check";
  if ((c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x3000 || c == 0xFEFF) {
    return "is a space or format character";
  }
  if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return "is a private-use character";
  // The mask catches the last two code points of every plane, such as U+FFFE and U+1FFFF. From
  // U+F0000 up the private-use answer above wins, so the order decides which reason is given.
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE || c == 0xFFFD) {
    return "is not a character";
  }
  return "";
}

std::string codePointText(char32_t c) { return fmt::format("U+{:04X}", static_cast<uint32_t>(c)); }

// The checks of one label in Unicode form, lower-cased; `shown` is the label as given.
base::Status checkLabel(const CodePoints& label, std::string_view shown) {
  const std::string quoted = QuoteArgument(shown);
  // The wildcard has to pass before the character check, which refuses "*" in any other label,
  // such as "*a".
  if (label.size() == 1 && label[0] == '*') return base::Ok();
  // front() needs at least one code point; convertLabel turns empty labels away before calling.
  if (isCombiningMark(label.front())) {
    return base::Error(fmt::format("label {} starts with a combining mark", quoted));
  }
  for (char32_t c : label) {
    if (auto why = disallowed(c); !why.empty()) {
      return base::Error(fmt::format("label {}: {} {}", quoted, codePointText(c), why));
    }
  }
  if (label.front() == '-' || label.back() == '-') {
    return base::Error(fmt::format("label {} starts or ends with \"-\"", quoted));
  }
  // An "xn--" label comes here in its decoded form, so its own prefix does not trip this rule.
  if (label.size() >= 4 && label[2] == '-' && label[3] == '-') {
    return base::Error(fmt::format("label {} has \"--\" in its third and fourth place", quoted));
  }
  return base::Ok();
}

bool isASCII(const CodePoints& label) {
  for (char32_t c : label) {
    if (c >= 0x80) return false;
  }
  return true;
}

bool hasAcePrefix(const CodePoints& label) {
  if (label.size() < kAcePrefix.size()) return false;
  for (size_t i = 0; i < kAcePrefix.size(); ++i) {
    if (lowerCase(label[i]) != static_cast<char32_t>(kAcePrefix[i])) return false;
  }
  return true;
}

// One label in both forms, checked.
struct Label {
  std::string ascii;
  std::string unicode;
};

base::Result<Label> convertLabel(CodePoints label) {
  // Taken before the lower-casing, so errors quote the label as it was given.
  const std::string shown = encodeUTF8(label);
  if (label.empty()) return base::Error("the name has an empty label");
  for (char32_t& c : label) c = lowerCase(c);
  Label out;
  // The prefix is tested after lower-casing, so "XN--" counts as well.
  if (hasAcePrefix(label)) {
    if (!isASCII(label)) {
      return base::Error(fmt::format("label {} is not ASCII after \"xn--\"", QuoteArgument(shown)));
    }
    const std::string ace = encodeUTF8(label);
    auto decoded = PunycodeDecode(std::string_view(ace).substr(kAcePrefix.size()));
    if (!decoded.ok()) {
      return base::Error(
          fmt::format("label {}: {}", QuoteArgument(shown), decoded.error().message()));
    }
    const base::Error not_ace(
        fmt::format("label {} is not the ASCII form of a Unicode label", QuoteArgument(shown)));
    // A label that decodes to nothing or to plain ASCII never needed the prefix: "xn--abc-" would
    // be a second spelling of "abc".
    if (decoded->empty() || isASCII(*decoded)) return not_ace;
    for (char32_t& c : *decoded) c = lowerCase(c);
    auto again = PunycodeEncode(*decoded);
    // Encoding the result again must give the same text. As the decoded letters were lower-cased
    // first, Punycode that holds a capital "Ü" encodes differently and is refused, which keeps one
    // ASCII form per Unicode label.
    if (!again.ok() || std::string(kAcePrefix) + *again != ace) return not_ace;
    if (auto st = checkLabel(*decoded, shown); !st.ok()) return st.error();
    out = {ace, encodeUTF8(*decoded)};
  } else {
    if (auto st = checkLabel(label, shown); !st.ok()) return st.error();
    out.unicode = encodeUTF8(label);
    if (isASCII(label)) {
      out.ascii = out.unicode;
    } else {
      auto encoded = PunycodeEncode(label);
      if (!encoded.ok()) return encoded.error();
      out.ascii = std::string(kAcePrefix) + *encoded;
    }
  }
  // The length includes the prefix, so an encoded label has 59 bytes left for its Punycode.
  if (out.ascii.size() > kMaxAsciiLabel) {
    return base::Error(fmt::format("label {} is {} bytes long in ASCII form, more than {}",
                                   QuoteArgument(shown), out.ascii.size(), kMaxAsciiLabel));
  }
  return out;
}

base::Result<std::string> convert(std::string_view name, bool to_ascii) {
  auto points = decodeUTF8(name);
  if (!points.ok()) return points.error();
  if (points->empty()) return base::Error("the name is empty");
  // The root name has no labels; split below, it would fail as an empty label.
  if (points->size() == 1 && isFullStop(points->front())) return std::string(".");
  std::vector<CodePoints> labels(1);
  for (char32_t c : *points) {
    if (isFullStop(c)) {
      labels.emplace_back();
    } else {
      labels.back().push_back(c);
    }
  }
  // A final full stop leaves an empty last label, which is dropped here and remembered. Other
  // empty labels, as in "a..b", stay and fail in convertLabel.
  const bool final_dot = labels.back().empty();
  if (final_dot) labels.pop_back();
  std::string ascii, out;
  for (size_t i = 0; i < labels.size(); ++i) {
    auto label = convertLabel(labels[i]);
    if (!label.ok()) return label.error();
    const std::string separator = i == 0 ? "" : ".";
    // The ASCII form is built in both directions because the length limit applies to it, even when
    // the caller wants Unicode.
    ascii += separator + label->ascii;
    out += separator + (to_ascii ? label->ascii : label->unicode);
  }
  if (ascii.size() > kMaxAsciiName) {
    return base::Error(fmt::format("the name is {} bytes long in ASCII form, more than {}",
                                   ascii.size(), kMaxAsciiName));
  }
  // The dot is added after the length check and so does not count; whichever full stop was
  // written, it comes back as ".".
  return final_dot ? out + "." : out;
}

}  // namespace

base::Result<std::string> IdnaToASCII(std::string_view name) { return convert(name, true); }

base::Result<std::string> IdnaToUnicode(std::string_view name) { return convert(name, false); }

}  // namespace kestovar::functions
