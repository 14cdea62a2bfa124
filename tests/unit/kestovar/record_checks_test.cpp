/*
 * Feeds literal record data to the record checks and pins the finding that each input gives. The
 * table test passes a type and its data to CheckRdata and expects either nothing or exactly one
 * finding, matched by part of its message and by its severity. The smaller tests cover the record
 * count per type, the TTL bounds and the length of a name. No state is shared, so the tests can
 * run in any order.
 */
#include "kestovar/checks/record_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace kestovar {
namespace {

using schema::Severity;

struct CheckCase {
  std::string type, rdata;
  std::string found;  // part of the message; "" when the data passes
  // Not compared for rows that pass; the two warning rows override it.
  Severity severity = Severity::kError;
};

TEST(RecordChecks, RecordDataByType) {
  // One byte over the 63 that DNS allows in a label; string256 is likewise one over the 255 of a
  // quoted string, yet passes unquoted.
  const std::string label64(64, 'a');
  const std::string string256(256, 't');
  const std::string huge(70000, 'x');
  const CheckCase cases[] = {
      {"A", "192.0.2.1", ""},
      {"A", "999.1.1.1", "not an IPv4 address"},
      {"A", "2001:db8::1", "not an IPv4 address"},
      {"A", "10.0.0", "not an IPv4 address"},
      {"A", "10.0.0.1 ", "not an IPv4 address"},
      {"A", "010.0.0.1", "leading zero", Severity::kWarning},
      {"a", "1.2.3.x", "not an IPv4 address"},
      {"AAAA", "2001:db8::1", ""},
      {"AAAA", "::ffff:192.0.2.1", ""},
      {"AAAA", "192.0.2.1", "is an IPv4 address"},
      {"AAAA", "2001:db8:::1", "not an IPv6 address"},
      {"CNAME", "target.example.com.", ""},
      {"CNAME", "", "it is empty"},
      {"CNAME", "a..example.com", "empty label"},
      {"NS", label64 + ".example.com.", "a label of 64 bytes"},
      {"PTR", "host.example.com", ""},
      {"MX", "10 mail.example.com.", ""},
      {"MX", "0 .", ""},
      {"MX", "mail.example.com.", "is not MX data"},
      {"MX", "65536 mail.example.com.", "is not MX data"},
      {"MX", "-1 mail.example.com.", "is not MX data"},
      {"MX", "10 mail..example.com", "empty label"},
      {"SRV", "10 5 5060 sip.example.com.", ""},
      {"SRV", "10 5 sip.example.com.", "is not SRV data"},
      {"SRV", "10 5 70000 sip.example.com.", "is not SRV data"},
      {"CAA", "0 issue \"ca.example.net\"", ""},
      {"CAA", "128 iodef \"mailto:security@example.com\"", ""},
      {"CAA", "256 issue \"ca.example.net\"", "is not CAA data"},
      {"CAA", "0 issue", "is not CAA data"},
      {"CAA", "0 issue \"ca.example.net", "quotes do not close"},
      {"CAA", "0 policy \"x\"", "the CAA tag policy", Severity::kWarning},
      {"TXT", "v=spf1 -all", ""},
      {"TXT", "\"v=spf1\" \"-all\"", ""},
      {"TXT", string256, ""},
      {"TXT", "\"" + string256 + "\"", "a quoted string of 256 bytes"},
      {"TXT", huge, "the data of one record holds at most 65535"},
      {"SPF", "\"" + string256 + "\"", "a quoted string of 256 bytes"},
      {"HINFO", "anything at all", ""},
      {"TYPE65534", "\\# 0", ""},
  };
  for (const auto& c : cases) {
    auto found = CheckRdata(c.type, c.rdata);
    if (c.found.empty()) {
      // found[0] is evaluated only when the expectation fails, so an empty result is never
      // indexed.
      EXPECT_TRUE(found.empty()) << c.type << " " << c.rdata << ": " << found[0].message;
      continue;
    }
    // Must be an ASSERT because the next lines index found[0]; substr keeps the 70000-byte row out
    // of the log.
    ASSERT_EQ(found.size(), 1u) << c.type << " " << c.rdata.substr(0, 80);
    EXPECT_NE(found[0].message.find(c.found), std::string::npos) << found[0].message;
    EXPECT_EQ(found[0].severity, c.severity) << c.type << " " << c.rdata.substr(0, 80);
  }
}

TEST(RecordChecks, ACnameHoldsOneTarget) {
  EXPECT_FALSE(CheckRdataCount("CNAME", 1));
  // A true result means a finding, and the lower-case type must give it too.
  EXPECT_TRUE(CheckRdataCount("cname", 2));
  EXPECT_FALSE(CheckRdataCount("A", 5));
}

TEST(RecordChecks, TTLWithin31Bits) {
  EXPECT_FALSE(CheckTTLValue(0));
  // 2^31 - 1 is the last value accepted.
  EXPECT_FALSE(CheckTTLValue(2147483647));
  EXPECT_TRUE(CheckTTLValue(-1));
  EXPECT_TRUE(CheckTTLValue(2147483648));
}

TEST(RecordChecks, NameLengths) {
  std::string name;
  // 4 * (63 + 1) = 256 bytes; the first 253 drop "aa." and leave a last label of 61.
  for (int i = 0; i < 4; ++i) name += std::string(63, 'a') + ".";
  EXPECT_TRUE(CheckDomainName(name));  // 256 bytes
  EXPECT_FALSE(CheckDomainName(name.substr(0, 253)));
}

}  // namespace
}  // namespace kestovar
