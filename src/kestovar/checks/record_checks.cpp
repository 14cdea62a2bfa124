/*
 * Checks the text of DNS record data against the form and size limits of its record type.
 * CheckRdata picks the check by type, and the types that point at a name end up in
 * CheckDomainName, which callers can also use directly. The functions hold no state, and no
 * finding means that the value passes. Errors are for data that cannot be valid, warnings for data
 * that is readable but doubtful.
 */
#include "kestovar/checks/record_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "kestovar/records/dns_compare.h"

namespace kestovar {

namespace {

using schema::Severity;

constexpr size_t kMaxLabel = 63;
// Counted in text form without the trailing dot. On the wire a name also carries a leading length
// byte and the root's zero byte, which makes the 255 bytes that DNS allows.
constexpr size_t kMaxName = 253;
constexpr size_t kMaxTxtString = 255;
constexpr size_t kMaxRdata = 65535;
constexpr int64_t kMaxTTL = 2147483647;
constexpr uint32_t kMaxUint16 = 65535;
constexpr uint32_t kMaxCAAFlags = 255;

Finding error(std::string message) { return {Severity::kError, std::move(message)}; }
Finding warning(std::string message) { return {Severity::kWarning, std::move(message)}; }

bool numberIn(const std::string& text, uint32_t max) {
  return ParseUnsigned(text, max).has_value();
}

std::vector<Finding> checkA(std::string_view rdata) {
  if (ParseIPv4(rdata, false)) return {};
  if (ParseIPv4(rdata, true)) {
    return {warning("writes a number with a leading zero, which some software reads as octal")};
  }
  return {
      error("is not an IPv4 address in dotted-quad form (four numbers 0 to 255, as in "
            "192.0.2.1), as an A record needs")};
}

std::vector<Finding> checkAAAA(std::string_view rdata) {
  if (ParseIPv6(rdata)) return {};
  // Both outcomes are errors; this test only picks the message that tells the user what was mixed
  // up.
  if (ParseIPv4(rdata, true)) return {error("is an IPv4 address; an AAAA record needs IPv6")};
  return {error("is not an IPv6 address (as in 2001:db8::1), as an AAAA record needs")};
}

std::vector<Finding> checkTarget(std::string_view rdata) {
  auto f = CheckDomainName(rdata);
  return f ? std::vector<Finding>{*f} : std::vector<Finding>{};
}

// Numbers 0..65535 and a target name, for MX (one number) and SRV (three).
std::vector<Finding> checkNumbersAndTarget(std::string_view rdata, size_t numbers,
                                           const char* form) {
  auto f = RdataFields(rdata);
  // The size test must come first, because the range of numbers below would otherwise run past the
  // end of a short list. For MX, 10 mail.example.com. has 1 + 1 fields.
  bool shaped = f.size() == numbers + 1 &&
                std::all_of(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(numbers),
                            [](const std::string& n) { return numberIn(n, kMaxUint16); });
  if (!shaped) return {error(form)};
  return checkTarget(f.back());
}

std::vector<Finding> checkCAA(std::string_view rdata) {
  static const std::vector<std::string> kKnownTags = {"issue",        "issuewild",    "iodef",
                                                      "contactemail", "contactphone", "issuemail"};
  auto f = RdataFields(rdata);
  if (f.size() < 3 || !numberIn(f[0], kMaxCAAFlags) ||
      !std::all_of(f[1].begin(), f[1].end(),
                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
    return {
        error("is not CAA data: flags 0 to 255, a tag and a value, as in "
              "0 issue \"ca.example.net\"")};
  }
  // The value is cut from the raw text, not taken from the fields, so that its quotes and blanks
  // are kept. Searching after the flags stops a tag made of the same digits from matching the
  // flags themselves.
  size_t tag_at = rdata.find(f[1], rdata.find(f[0]) + f[0].size());
  std::string value(rdata.substr(tag_at + f[1].size()));
  // A value without any quote is accepted as it stands.
  if (value.find('"') != std::string::npos && !ParseTxtStrings(value)) {
    return {error("has a CAA value whose quotes do not close")};
  }
  // Only this copy is lowered for the comparison; the message shows the tag as it was written.
  std::string tag = f[1];
  std::transform(tag.begin(), tag.end(), tag.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  if (std::find(kKnownTags.begin(), kKnownTags.end(), tag) == kKnownTags.end()) {
    return {
        warning(fmt::format("has the CAA tag {}, which is none of issue, issuewild, iodef, "
                            "contactemail, contactphone or issuemail",
                            f[1]))};
  }
  return {};
}

std::vector<Finding> checkTXT(std::string_view rdata) {
  std::vector<Finding> out;
  size_t wire = 0;
  if (auto strings = ParseTxtStrings(rdata)) {
    for (const auto& s : *strings) {
      // Each string is sent with a length byte in front, so strings of 255 and 10 bytes take 256 +
      // 11 = 267 bytes.
      wire += s.size() + 1;
      if (s.size() > kMaxTxtString) {
        out.push_back(error(fmt::format(
            "holds a quoted string of {} bytes; a TXT string holds at most 255 (without the "
            "quotes the service splits a long text into strings of 255 bytes)",
            s.size())));
      }
    }
  } else {
    // Unquoted text is counted as split into strings of 255 bytes, the last one possibly shorter,
    // with a length byte each: 600 bytes need 3 strings and so 603 bytes. The longest such text
    // that passes has 65279 bytes.
    wire = rdata.size() + (rdata.size() + kMaxTxtString - 1) / kMaxTxtString;
  }
  if (wire > kMaxRdata) {
    out.push_back(error(
        fmt::format("is {} bytes in DNS form; the data of one record holds at most 65535", wire)));
  }
  return out;
}

}  // namespace

std::optional<Finding> CheckDomainName(std::string_view name) {
  // The root name has to be accepted before the trailing dot is removed, or it would be left
  // empty.
  if (name == ".") return std::nullopt;
  if (name.empty()) return error("is not a domain name: it is empty");
  // Only one dot is removed, so a name ending in two dots still shows its empty last label below.
  if (name.back() == '.') name.remove_suffix(1);
  if (name.size() > kMaxName) {
    return error(
        fmt::format("is a name of {} bytes; a domain name holds at most 253", name.size()));
  }
  size_t start = 0;
  // The bound includes the end of the name, so that a dot still left there gives one more round
  // with a label of length 0. For a.b the start moves from 0 to 2 to 4, past the size of 3, and
  // the loop ends.
  while (start <= name.size()) {
    size_t end = name.find('.', start);
    if (end == std::string_view::npos) end = name.size();
    size_t length = end - start;
    if (length == 0) return error("is not a domain name: it has an empty label (\"..\")");
    if (length > kMaxLabel) {
      return error(fmt::format("has a label of {} bytes; a label holds at most 63", length));
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::vector<Finding> CheckRdata(std::string_view type, std::string_view rdata) {
  const std::string t = UpperASCII(type);
  if (t == "A") return checkA(rdata);
  if (t == "AAAA") return checkAAAA(rdata);
  if (t == "CNAME" || t == "NS" || t == "PTR" || t == "DNAME") return checkTarget(rdata);
  if (t == "MX") {
    return checkNumbersAndTarget(rdata, 1,
                                 "is not MX data: a preference 0 to 65535 and a mail server "
                                 "name, as in 10 mail.example.com.");
  }
  if (t == "SRV") {
    return checkNumbersAndTarget(rdata, 3,
                                 "is not SRV data: priority, weight and port (each 0 to 65535) "
                                 "and a target name, as in 10 5 5060 sip.example.com.");
  }
  if (t == "CAA") return checkCAA(rdata);
  if (t == "TXT" || t == "SPF") return checkTXT(rdata);
  // A type not listed above yields no findings, so its data goes through unchecked.
  return {};
}

std::optional<Finding> CheckRdataCount(std::string_view type, size_t count) {
  if (UpperASCII(type) == "CNAME" && count > 1) {
    return error(fmt::format(
        "holds {} targets; a CNAME record set holds exactly one, and no other data", count));
  }
  return std::nullopt;
}

std::optional<Finding> CheckTTLValue(int64_t ttl) {
  if (ttl >= 0 && ttl <= kMaxTTL) return std::nullopt;
  return error("is outside 0 to 2147483647 seconds");
}

}  // namespace kestovar
