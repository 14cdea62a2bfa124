// Feeds record data of every checked type to the comparison and the checks. An IPv6 address
// that parses must keep its meaning in its canonical form.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kestovar/checks/record_checks.h"
#include "kestovar/records/dns_compare.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr std::string_view kTypes[] = {"A",     "AAAA", "CNAME", "NS",  "PTR",
                                                "DNAME", "MX",   "SRV",   "TXT", "CAA"};
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (auto type : kTypes) {
    (void)kestovar::CanonicalRdata(type, text);
    (void)kestovar::CheckRdata(type, text);
  }
  (void)kestovar::AbsoluteOwner(text, "example.com.");
  if (auto address = kestovar::ParseIPv6(text)) {
    if (kestovar::ParseIPv6(kestovar::CanonicalRdata("AAAA", text)) != address) __builtin_trap();
  }
  return 0;
}
