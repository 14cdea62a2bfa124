/*
 * Checks that different spellings of one DNS name, record value or number compare as equal, and
 * that values which really differ do not. The owner and record-data tests work from tables: both
 * sides of a row go through the same function, and the two results are compared with each other,
 * not with a fixed text. The normal form may therefore change without touching these rows, as long
 * as equal spellings still meet in it. The parsers for IPv6 and for quoted TXT strings are tested
 * on their own, mostly for what they must reject.
 */
#include "kestovar/records/dns_compare.h"

#include <gtest/gtest.h>

#include <string>

namespace kestovar {
namespace {

struct OwnerCase {
  std::string name, zone, other_name, other_zone;
  bool same;
};

TEST(DnsCompare, OwnerNamesAreTheSameOwnerWhateverTheirForm) {
  const OwnerCase cases[] = {
      {"www", "example.com.", "www.example.com.", "example.com.", true},
      {"www", "example.com", "www.example.com.", "example.com.", true},
      {"WWW", "Example.COM.", "www.example.com", "example.com", true},
      {"www.example.com", "example.com.", "www", "example.com.", true},
      {"", "example.com.", "example.com.", "example.com.", true},
      {"@", "example.com.", "", "EXAMPLE.com", true},
      {"www", "example.com.", "www.example.org.", "example.com.", false},
      {"www", "example.com.", "www", "example.org.", false},
      {"www.", "example.com.", "www", "example.com.", false},
      {"w-w", "example.com.", "w_w", "example.com.", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AbsoluteOwner(c.name, c.zone) == AbsoluteOwner(c.other_name, c.other_zone), c.same)
        << c.name << " in " << c.zone << " vs " << c.other_name << " in " << c.other_zone;
  }
}

struct RdataCase {
  std::string type, a, b;
  bool same;
};

TEST(DnsCompare, RecordDataEqualInForm) {
  // 300 bytes do not fit in one TXT string, which holds at most 255. The row using this text
  // compares it with its split into 255 and 45 bytes.
  const std::string long_text(300, 'x');
  const RdataCase cases[] = {
      {"CNAME", "Target.Example.com.", "target.example.com", true},
      {"cname", "target.example.com.", "TARGET.EXAMPLE.COM.", true},
      {"NS", "ns1.example.net", "NS1.example.net.", true},
      {"PTR", "host.example.com.", "host.example.com", true},
      {"MX", "10 Mail.Example.com.", "10   mail.example.com", true},
      {"MX", "010 mail.example.com.", "10 mail.example.com.", true},
      {"SRV", "10 5 5060 SIP.example.com", "10 5 5060 sip.example.com.", true},
      {"AAAA", "2001:db8::1", "2001:0DB8:0000:0000:0000:0000:0000:0001", true},
      {"AAAA", "2001:db8:0:0:1::", "2001:DB8::1:0:0:0", true},
      {"AAAA", "::ffff:192.0.2.1", "::ffff:c000:201", true},
      {"AAAA", "::", "0:0:0:0:0:0:0:0", true},
      {"TXT", "hello world", "\"hello world\"", true},
      {"TXT", "\"hello \" \"world\"", "hello world", true},
      {"TXT", "\"a\\\"b\"", "a\"b", true},
      {"TXT", long_text, "\"" + long_text.substr(0, 255) + "\" \"" + long_text.substr(255) + "\"",
       true},
      {"CAA", "0 ISSUE \"ca.example.net\"", "0 issue ca.example.net", true},
      {"CNAME", "a.example.com.", "b.example.com.", false},
      {"MX", "10 mail.example.com.", "20 mail.example.com.", false},
      {"SRV", "10 5 5060 sip.example.com.", "10 5 5061 sip.example.com.", false},
      {"AAAA", "2001:db8::1", "2001:db8::2", false},
      {"AAAA", "2001:db8::1", "2001:db8::1%eth0", false},
      {"TXT", "Hello", "hello", false},
      {"TXT", "\"a\" \"b\"", "\"a b\"", false},
      {"A", "192.0.2.1", "192.0.2.01", false},
      {"A", "10.0.0.1", "10.0.0.2", false},
      {"HINFO", "PC Linux", "pc linux", false},
  };
  // What may vary depends on the record type. Host names lose case and the final dot, and MX "010"
  // equals "10", but an A record with "01" as its last part stays different from "1". Quoted TXT
  // strings are joined with nothing between them, so "a" "b" gives ab and not "a b". TXT text
  // keeps its case, and HINFO data differing in case stays different.
  for (const auto& c : cases) {
    EXPECT_EQ(CanonicalRdata(c.type, c.a) == CanonicalRdata(c.type, c.b), c.same)
        << c.type << ": " << c.a << " vs " << c.b;
  }
}

// Eight groups are the limit: "1:2:3:4:5:6:7:8::" fails because "::" has no group left to stand
// for. A dotted IPv4 tail needs four parts and must come last, and a bare IPv4 address is refused.
TEST(DnsCompare, IPv6FormsOfRfc4291) {
  const std::pair<std::string, bool> cases[] = {
      {"2001:db8::1", true},
      {"2001:DB8:0:0:8:800:200C:417A", true},
      {"FF01::101", true},
      {"::1", true},
      {"::", true},
      {"0:0:0:0:0:0:13.1.68.3", true},
      {"::FFFF:129.144.52.38", true},
      {"1::", true},
      {"2001:db8::1::2", false},
      {"2001:db8:0:0:0:0:0:0:1", false},
      {"1:2:3:4:5:6:7:8::", false},
      {":1::2", false},
      {"12345::1", false},
      {"g::1", false},
      {"192.0.2.1", false},
      {"::1.2.3", false},
      {"::1.2.3.4:5", false},
      {"", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(ParseIPv6(text).has_value(), valid) << text;
}

TEST(DnsCompare, TxtStringsInZoneFileForm) {
  EXPECT_EQ(ParseTxtStrings("\"a\" \"b c\""), (std::vector<std::string>{"a", "b c"}));
  // Without the C++ escaping the input is "\065\\": a decimal byte code, 65 for A, then an escaped
  // backslash.
  EXPECT_EQ(ParseTxtStrings("\"\\065\\\\\""), (std::vector<std::string>{"A\\"}));
  EXPECT_EQ(ParseTxtStrings("\"\""), (std::vector<std::string>{""}));
  EXPECT_FALSE(ParseTxtStrings("plain"));
  EXPECT_FALSE(ParseTxtStrings("\"open"));
  // Two quoted strings need white space between them.
  EXPECT_FALSE(ParseTxtStrings("\"a\"\"b\""));
  EXPECT_FALSE(ParseTxtStrings("\"a\" tail"));
  // A decimal escape must fit in one byte, so 256 is refused.
  EXPECT_FALSE(ParseTxtStrings("\"\\256\""));
}

TEST(DnsCompare, WholeNumbersByValue) {
  EXPECT_TRUE(SameWholeNumber("0300", "300"));
  EXPECT_TRUE(SameWholeNumber("+300", "300"));
  EXPECT_TRUE(SameWholeNumber("abc", "abc"));
  EXPECT_FALSE(SameWholeNumber("300", "301"));
  // Text that is no number must not be read as zero; it equals nothing but the same text.
  EXPECT_FALSE(SameWholeNumber("abc", "0"));
}

}  // namespace
}  // namespace kestovar
