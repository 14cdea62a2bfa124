// Record types written with their number, as some answers of the service write them.
#pragma once

#include <string>

namespace emulator {

// "A" -> "A (1)", "AAAA" -> "AAAA (28)", "CNAME" -> "CNAME (5)" (the IANA type numbers); a type
// without a known number stays as it is.
std::string TypeWithCode(const std::string& rrtype);

}  // namespace emulator
