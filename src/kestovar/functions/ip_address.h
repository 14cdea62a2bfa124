// IP addresses and networks as texts: parsing, the canonical IPv6 text of RFC 5952, the
// reverse-lookup names and the first and last addresses of a CIDR block.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kestovar::functions {

struct IPAddress {
  bool v6 = false;
  std::array<uint8_t, 16> bytes{};  // IPv4 uses the first 4

  size_t size() const { return v6 ? 16 : 4; }
};

// A dotted-quad IPv4 or an IPv6 address (with "::" and an IPv4 tail); no zone index, no
// brackets, no leading zeros in IPv4 parts (which some readers take as octal).
base::Result<IPAddress> ParseIP(std::string_view text);

// RFC 5952: lower-case hex without leading zeros, the longest run of two or more zero groups
// (the first of equal runs) as "::", IPv4-mapped addresses with their dotted-quad tail.
std::string FormatIP(const IPAddress& address);

// The canonical text of an IPv6 address; an IPv4 address is an error.
base::Result<std::string> IPv6Canonical(std::string_view text);

// "192.0.2.1" -> "1.2.0.192.in-addr.arpa.", an IPv6 address -> its 32 nibbles reversed
// under "ip6.arpa.".
base::Result<std::string> ReverseName(std::string_view text);

struct AddressRange {
  std::string start;
  std::string end;
};

// "192.0.2.0/24" -> 192.0.2.0 to 192.0.2.255. The address must be the network's first:
// host bits set are an error naming the network meant.
base::Result<AddressRange> CidrRange(std::string_view cidr);

}  // namespace kestovar::functions
