/*
 * Looks a record type up in a fixed table and appends its number in parentheses.
 */
#include "rrtype_codes.h"

#include <map>

namespace emulator {

std::string TypeWithCode(const std::string& rrtype) {
  static const std::map<std::string, int> kNumbers = {
      {"A", 1},      {"NS", 2},      {"CNAME", 5},  {"SOA", 6},       {"PTR", 12},
      {"HINFO", 13}, {"MX", 15},     {"TXT", 16},   {"RP", 17},       {"AFSDB", 18},
      {"AAAA", 28},  {"LOC", 29},    {"SRV", 33},   {"NAPTR", 35},    {"CERT", 37},
      {"DNAME", 39}, {"DS", 43},     {"SSHFP", 44}, {"IPSECKEY", 45}, {"RRSIG", 46},
      {"NSEC", 47},  {"DNSKEY", 48}, {"DHCID", 49}, {"NSEC3", 50},    {"NSEC3PARAM", 51},
      {"TLSA", 52},  {"SMIMEA", 53}, {"CDS", 59},   {"CDNSKEY", 60},  {"OPENPGPKEY", 61},
      {"SVCB", 64},  {"HTTPS", 65},  {"SPF", 99},   {"URI", 256},     {"CAA", 257},
  };
  // The match is exact and case-sensitive: "MX" becomes "MX (15)", while "mx" is not found and
  // comes back as "mx". Callers therefore need no check of their own for unlisted types.
  const auto it = kNumbers.find(rrtype);
  if (it == kNumbers.end()) return rrtype;
  return rrtype + " (" + std::to_string(it->second) + ")";
}

}  // namespace emulator
