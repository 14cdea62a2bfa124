/*
 * Reduces names and record data to one canonical text, so that two spellings of the same DNS value
 * can be compared as strings. CanonicalRdata picks a form by record type and uses the parsers for
 * addresses, numbers and quoted texts. A parser answers nullopt for input it does not accept, and
 * CanonicalRdata then falls back to the text as given, so malformed data is still comparable.
 * RecordSetIdentity does the same for the zone, name and type of a record set.
 */
#include "kestovar/records/dns_compare.h"

#include <fmt/format.h>

#include <cctype>
#include <sstream>

#include "base/dns_name.h"
#include "schema/framework/validators.h"

namespace kestovar {

namespace {

constexpr int kIPv6Groups = 8;

// ASCII letters in lower case, as DNS compares names.
std::string lowerASCII(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Empty parts are kept, and the loop runs one step past the end to push the last part: "a..b"
// gives "a", "" and "b", and "" gives one empty part. The parsers need this to notice stray
// separators. The parts are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::optional<int> hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// The limit of four hex digits is what keeps the value within 16 bits.
std::optional<uint16_t> parseGroup(std::string_view group) {
  if (group.empty() || group.size() > 4) return std::nullopt;
  uint16_t value = 0;
  for (char c : group) {
    auto d = hexDigit(c);
    if (!d) return std::nullopt;
    value = static_cast<uint16_t>(value * 16 + *d);
  }
  return value;
}

// The 16-bit groups of one side of "::" (or of the whole address), a dotted-quad tail counting
// as two groups when `tail_allowed`.
std::optional<std::vector<uint16_t>> parseGroups(std::string_view text, bool tail_allowed) {
  std::vector<uint16_t> groups;
  // No groups is a valid answer here, since either side of "::" may be empty; ParseIPv6 checks the
  // total.
  if (text.empty()) return groups;
  auto parts = split(text, ':');
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    if (last && tail_allowed && parts[i].find('.') != std::string_view::npos) {
      auto v4 = ParseIPv4(parts[i], false);
      if (!v4) return std::nullopt;
      groups.push_back(static_cast<uint16_t>((*v4)[0] << 8 | (*v4)[1]));
      groups.push_back(static_cast<uint16_t>((*v4)[2] << 8 | (*v4)[3]));
      continue;
    }
    auto g = parseGroup(parts[i]);
    if (!g) return std::nullopt;
    groups.push_back(*g);
  }
  return groups;
}

std::string trim(std::string_view text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = text.find_last_not_of(" \t");
  return std::string(text.substr(b, e - b + 1));
}

// Numbers by value and the name last folded, for MX (2 fields) and SRV (4 fields).
std::optional<std::string> canonicalNumbersAndTarget(std::string_view rdata, size_t count) {
  auto f = RdataFields(rdata);
  // A wrong field count gives nullopt, so the record data is compared as written.
  if (f.size() != count) return std::nullopt;
  std::string out;
  // Stops one field short, because the last is the target name: "10   Mail.Example.com." becomes
  // "10 mail.example.com".
  for (size_t i = 0; i + 1 < count; ++i) {
    auto n = ParseUnsigned(f[i], 65535);
    if (!n) return std::nullopt;
    out += std::to_string(*n) + " ";
  }
  return out + FoldName(f.back());
}

std::optional<std::string> canonicalCAA(std::string_view rdata) {
  std::string text = trim(rdata);
  auto f = RdataFields(text);
  if (f.size() < 3) return std::nullopt;
  auto flags = ParseUnsigned(f[0], 255);
  if (!flags) return std::nullopt;
  // The value is cut from the text, not taken from the fields, because a quoted value may hold
  // blanks: 0 Issue "ca.example; a=b" becomes 0 issue ca.example; a=b. The search starts behind
  // the flags so that it cannot match inside them.
  size_t tag_at = text.find(f[1], f[0].size());
  std::string value = trim(std::string_view(text).substr(tag_at + f[1].size()));
  std::string tag = f[1];
  for (char& c : tag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return fmt::format("{} {} {}", *flags, tag, TxtContent(value));
}

// Writes eight groups in lower-case hex without "::", so 2001:db8::1 becomes 2001:db8:0:0:0:0:0:1.
// It is a form for comparing, not the usual short one.
std::string ipv6Text(const std::array<uint8_t, 16>& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    if (i > 0) out += ':';
    out += fmt::format("{:x}", bytes[i] << 8 | bytes[i + 1]);
  }
  return out;
}

}  // namespace

std::vector<std::string> RdataFields(std::string_view rdata) {
  std::istringstream in{std::string(rdata)};
  std::vector<std::string> out;
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

std::string UpperASCII(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char matters: toupper is undefined for negative values, which a plain
  // char may hold.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Requiring a digit first refuses a sign or a leading blank before the number is parsed at all.
std::optional<uint32_t> ParseUnsigned(std::string_view text, uint32_t max) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
  auto n = schema::ParseWholeNumber(text);
  if (!n || *n > max) return std::nullopt;
  return static_cast<uint32_t>(*n);
}

// Removes one trailing full stop, so "Example.COM." and "example.com" fold to the same text.
std::string FoldName(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return lowerASCII(name);
}

// Both names are lowered before they are joined, and a trailing full stop is dropped only from the
// joined result.
std::string AbsoluteOwner(std::string_view name, std::string_view zone) {
  return FoldName(base::QualifiedOwner(lowerASCII(name), lowerASCII(zone)));
}

std::optional<std::array<uint8_t, 4>> ParseIPv4(std::string_view text, bool allow_leading_zeros) {
  auto parts = split(text, '.');
  if (parts.size() != 4) return std::nullopt;
  std::array<uint8_t, 4> out{};
  for (size_t i = 0; i < 4; ++i) {
    std::string_view p = parts[i];
    if (p.empty() || p.size() > 3) return std::nullopt;
    // Where leading zeros are allowed, the digits are still read as decimal: "010" is 10, not 8.
    if (p.size() > 1 && p.front() == '0' && !allow_leading_zeros) return std::nullopt;
    int value = 0;
    for (char c : p) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return std::nullopt;
    out[i] = static_cast<uint8_t>(value);
  }
  return out;
}

std::optional<std::array<uint8_t, 16>> ParseIPv6(std::string_view text) {
  std::vector<uint16_t> groups;
  size_t gap = text.find("::");
  if (gap == std::string_view::npos) {
    auto all = parseGroups(text, true);
    if (!all || all->size() != kIPv6Groups) return std::nullopt;
    groups = *all;
  } else {
    std::string_view head = text.substr(0, gap);
    std::string_view tail = text.substr(gap + 2);
    if (tail.find("::") != std::string_view::npos) return std::nullopt;
    // A dotted quad may stand only at the end of an address, hence not in the part before the gap.
    auto h = parseGroups(head, false);
    auto t = parseGroups(tail, true);
    // The gap must stand for at least one group, so eight written groups plus "::" are refused.
    // This also guarantees that the resize below only grows the list.
    if (!h || !t || h->size() + t->size() >= kIPv6Groups) return std::nullopt;
    groups = *h;
    // For 2001:db8::1 the head has two groups and the tail one: the head is padded with zeros to
    // seven, and the tail makes eight.
    groups.resize(kIPv6Groups - t->size(), 0);
    groups.insert(groups.end(), t->begin(), t->end());
  }
  std::array<uint8_t, 16> out{};
  for (size_t i = 0; i < groups.size(); ++i) {
    out[2 * i] = static_cast<uint8_t>(groups[i] >> 8);
    out[2 * i + 1] = static_cast<uint8_t>(groups[i] & 0xff);
  }
  return out;
}

// Accepts one or more quoted strings with blanks between them and returns their unescaped
// contents; blank or unquoted text gives nullopt.
std::optional<std::vector<std::string>> ParseTxtStrings(std::string_view text) {
  std::vector<std::string> strings;
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  skip_blanks();
  if (i == text.size()) return std::nullopt;
  while (i < text.size()) {
    if (text[i] != '"') return std::nullopt;
    std::string s;
    // The loop ends at the closing quote; running out of text first means an unterminated string
    // and gives nullopt.
    for (++i;; ++i) {
      if (i >= text.size()) return std::nullopt;
      char c = text[i];
      if (c == '"') break;
      if (c != '\\') {
        s += c;
        continue;
      }
      if (++i >= text.size()) return std::nullopt;
      if (i + 2 < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) &&
          std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
          std::isdigit(static_cast<unsigned char>(text[i + 2]))) {
        int value = (text[i] - '0') * 100 + (text[i + 1] - '0') * 10 + (text[i + 2] - '0');
        if (value > 255) return std::nullopt;
        s += static_cast<char>(value);
        // Skips two digits; the loop's own step passes the third.
        i += 2;
      } else {
        s += text[i];
      }
    }
    ++i;  // the closing quote
    strings.push_back(std::move(s));
    size_t before = i;
    skip_blanks();
    if (i < text.size() && i == before) return std::nullopt;  // `"a""b"` needs a blank between
  }
  return strings;
}

// Joining the strings makes "ab" "cd" equal to "abcd", however the text was split. Text that does
// not parse is taken as bare content.
std::string TxtContent(std::string_view text) {
  auto strings = ParseTxtStrings(text);
  if (!strings) return std::string(text);
  std::string out;
  for (const auto& s : *strings) out += s;
  return out;
}

std::string CanonicalRdata(std::string_view type, std::string_view rdata) {
  const std::string t = UpperASCII(type);
  std::optional<std::string> canonical;
  if (t == "CNAME" || t == "NS" || t == "PTR" || t == "DNAME") {
    canonical = FoldName(trim(rdata));
  } else if (t == "AAAA") {
    if (auto a = ParseIPv6(trim(rdata))) canonical = ipv6Text(*a);
  } else if (t == "MX") {
    canonical = canonicalNumbersAndTarget(rdata, 2);
  } else if (t == "SRV") {
    canonical = canonicalNumbersAndTarget(rdata, 4);
  } else if (t == "TXT" || t == "SPF") {
    canonical = TxtContent(rdata);
  } else if (t == "CAA") {
    canonical = canonicalCAA(rdata);
  }
  // Types without a branch above, such as A, and data that did not parse are compared by their
  // exact text.
  return canonical.value_or(std::string(rdata));
}

bool SameWholeNumber(std::string_view a, std::string_view b) {
  // Equal texts match even when they are not numbers; texts that differ match only if both parse
  // to the same value.
  if (a == b) return true;
  auto x = schema::ParseWholeNumber(a);
  auto y = schema::ParseWholeNumber(b);
  return x && y && *x == *y;
}

std::string RecordSetIdentity(std::string_view zone, std::string_view name, std::string_view type) {
  return FoldName(zone) + " " + AbsoluteOwner(name, zone) + " " + UpperASCII(type);
}

}  // namespace kestovar
