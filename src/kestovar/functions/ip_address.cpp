/*
 * Parses IP addresses into network-order bytes and writes texts from those bytes. ParseIP is the
 * single way in: the canonical, reverse-name and CIDR functions all start with it and pass its
 * errors on unchanged. Whether an address is v6 is decided there once, and that flag then sets how
 * many bytes count and which text form is used.
 */
#include "kestovar/functions/ip_address.h"

#include <arpa/inet.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "kestovar/functions/quoted_argument.h"

namespace kestovar::functions {

namespace {

constexpr size_t kGroups = 8;
constexpr const char* kHex = "0123456789abcdef";

// Only picks the family to parse as; text that is neither kind still fails in inet_pton.
bool isIPv4Text(std::string_view text) { return text.find(':') == std::string_view::npos; }

// inet_pton accepts "01.2.3.4" on some systems and not others; refuse it everywhere.
bool hasLeadingZero(std::string_view dotted) {
  size_t start = 0;
  while (start < dotted.size()) {
    size_t dot = dotted.find('.', start);
    if (dot == std::string_view::npos) dot = dotted.size();
    if (dot - start > 1 && dotted[start] == '0') return true;
    start = dot + 1;
  }
  return false;
}

// Joins two bytes, high one first: 0x0d and 0xb8 give 0xdb8. `i` must be below kGroups.
uint16_t group(const IPAddress& a, size_t i) {
  return static_cast<uint16_t>(a.bytes[2 * i] << 8 | a.bytes[2 * i + 1]);
}

bool isIPv4Mapped(const IPAddress& a) {
  return std::all_of(a.bytes.begin(), a.bytes.begin() + 10, [](uint8_t b) { return b == 0; }) &&
         a.bytes[10] == 0xff && a.bytes[11] == 0xff;
}

std::string dottedQuad(const uint8_t* b) {
  return fmt::format("{}.{}.{}.{}", b[0], b[1], b[2], b[3]);
}

// The first longest run of at least two zero groups among the first `groups`: [begin, end).
std::pair<size_t, size_t> longestZeroRun(const IPAddress& a, size_t groups) {
  size_t best_begin = 0, best_len = 0;
  for (size_t i = 0; i < groups;) {
    if (group(a, i) != 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < groups && group(a, j) == 0) ++j;
    // Strictly greater, so the first of two equal runs is kept.
    if (j - i > best_len) {
      best_begin = i;
      best_len = j - i;
    }
    i = j;
  }
  // With no run worth shortening both ends equal `groups`, an index the caller's loop never
  // reaches, so no "::" is written.
  if (best_len < 2) return {groups, groups};
  return {best_begin, best_begin + best_len};
}

std::string formatIPv6(const IPAddress& a) {
  const bool mapped = isIPv4Mapped(a);
  // A mapped address leaves its last two groups to the dotted quad, and the zero run is not
  // searched for there either.
  const size_t groups = mapped ? kGroups - 2 : kGroups;
  const auto [zb, ze] = longestZeroRun(a, groups);
  std::string out;
  for (size_t i = 0; i < groups; ++i) {
    if (i == zb) {
      out += "::";
      // The loop's own ++i then moves to `ze`, the first group after the run. For
      // 2001:db8:0:0:1:0:0:1 the run is [2, 4), `i` goes from 2 to 3 to 4, and the text becomes
      // 2001:db8::1:0:0:1.
      i = ze - 1;
      continue;
    }
    // After "::" the separator is already there; another colon would make the text invalid.
    if (!out.empty() && out.back() != ':') out += ':';
    out += fmt::format("{:x}", group(a, i));
  }
  if (mapped) {
    if (out.back() != ':') out += ':';
    out += dottedQuad(&a.bytes[12]);
  }
  return out;
}

}  // namespace

base::Result<IPAddress> ParseIP(std::string_view text) {
  IPAddress a;
  // inet_pton needs a terminated string, which a string_view does not promise.
  const std::string s(text);
  if (s.find('%') != std::string::npos) {
    return base::Error(
        fmt::format("{} has a zone index (%...), which has no place here", QuoteArgument(s)));
  }
  a.v6 = !isIPv4Text(s);
  const bool tail_ok =
      !a.v6 || s.find('.') == std::string::npos || !hasLeadingZero(s.substr(s.rfind(':') + 1));
  if ((!a.v6 && hasLeadingZero(s)) || !tail_ok ||
      inet_pton(a.v6 ? AF_INET6 : AF_INET, s.c_str(), a.bytes.data()) != 1) {
    return base::Error(fmt::format("{} is not an IPv4 or IPv6 address", QuoteArgument(s)));
  }
  return a;
}

std::string FormatIP(const IPAddress& address) {
  return address.v6 ? formatIPv6(address) : dottedQuad(address.bytes.data());
}

base::Result<std::string> IPv6Canonical(std::string_view text) {
  auto a = ParseIP(text);
  if (!a.ok()) return a.error();
  if (!a->v6) {
    return base::Error(fmt::format("{} is an IPv4 address, not IPv6", QuoteArgument(text)));
  }
  return formatIPv6(*a);
}

base::Result<std::string> ReverseName(std::string_view text) {
  auto a = ParseIP(text);
  if (!a.ok()) return a.error();
  std::string out;
  if (!a->v6) {
    for (int i = 3; i >= 0; --i) out += fmt::format("{}.", a->bytes[static_cast<size_t>(i)]);
    return out + "in-addr.arpa.";
  }
  // Bytes run from last to first and the low nibble goes before the high one: a last byte of 0x1f
  // starts the name with "f.1.". The loop tests before it decrements, so the unsigned index ends
  // cleanly at 0.
  for (size_t i = 16; i-- > 0;) {
    out += kHex[a->bytes[i] & 0xf];
    out += '.';
    out += kHex[a->bytes[i] >> 4];
    out += '.';
  }
  return out + "ip6.arpa.";
}

base::Result<AddressRange> CidrRange(std::string_view cidr) {
  const size_t slash = cidr.find('/');
  if (slash == std::string_view::npos) {
    return base::Error(
        fmt::format("{} is not in CIDR notation (address/prefix length)", QuoteArgument(cidr)));
  }
  auto a = ParseIP(cidr.substr(0, slash));
  if (!a.ok()) return a.error();
  const std::string_view len_text = cidr.substr(slash + 1);
  unsigned prefix = 0;
  const auto [end, ec] =
      std::from_chars(len_text.data(), len_text.data() + len_text.size(), prefix);
  const unsigned bits = static_cast<unsigned>(a->size() * 8);
  // from_chars stops at the first non-digit, so `end` must be compared with the end of the text to
  // refuse "24x" or "24/8". Leading zeros as in "08" are refused too, and the upper limit follows
  // the address family.
  if (len_text.empty() || ec != std::errc() || end != len_text.data() + len_text.size() ||
      (len_text.size() > 1 && len_text[0] == '0') || prefix > bits) {
    return base::Error(fmt::format("{} has a prefix length that is not a whole number from 0 to {}",
                                   QuoteArgument(cidr), bits));
  }
  IPAddress first = *a, last = *a;
  for (unsigned bit = prefix; bit < bits; ++bit) {
    const auto mask = static_cast<uint8_t>(0x80 >> (bit % 8));
    first.bytes[bit / 8] &= static_cast<uint8_t>(~mask);
    last.bytes[bit / 8] |= mask;
  }
  if (first.bytes != a->bytes) {
    return base::Error(fmt::format("{} has host bits set; the network is {}/{}",
                                   QuoteArgument(cidr), FormatIP(first), prefix));
  }
  return AddressRange{FormatIP(first), FormatIP(last)};
}

}  // namespace kestovar::functions
