/*
 * Tests the name, address and TXT helpers at two levels: called directly as C++ functions, then by
 * function name through a provider that was never configured. The direct tests for names and
 * addresses feed tables to one shared checker, which reads a row's expectation either as an answer
 * or as the start of an error. The provider tests add what the direct calls cannot show:
 * conversion to and from Value, the index of the argument at fault, and the cap on how much of an
 * argument an error quotes.
 */
#include "kestovar/functions/functions.h"

#include <gtest/gtest.h>

#include "kestovar/functions/dns_name.h"
#include "kestovar/functions/ip_address.h"
#include "kestovar/functions/txt_strings.h"
#include "kestovar/provider/provider.h"

namespace {

using schema::Value;

// Functions with one argument leave b empty; it then appears only in the failure output.
struct Case {
  std::string a, b;
  std::string want;  // the answer, or the error's start after "!"
};

// Runs f on each row, where f returns a result holding a string or an error. The ASSERT checks
// return from this helper, so a row that succeeds or fails against expectation ends the table,
// while a mere text mismatch lets the later rows run.
template <class F>
void expectCases(const std::vector<Case>& cases, F f) {
  for (const auto& c : cases) {
    auto r = f(c);
    // rfind with position 0 tests for a prefix. A want of just "!" leaves an empty prefix, so any
    // error satisfies it.
    if (c.want.rfind('!', 0) == 0) {
      ASSERT_FALSE(r.ok()) << c.a << " " << c.b << " gave " << *r;
      EXPECT_EQ(r.error().message().rfind(c.want.substr(1), 0), 0u)
          << c.a << " " << c.b << ": " << r.error().message();
    } else {
      ASSERT_TRUE(r.ok()) << c.a << " " << c.b << ": " << r.error().message();
      EXPECT_EQ(*r, c.want) << c.a << " " << c.b;
    }
  }
}

TEST(DnsNameFunctions, FqdnFollowsTheZoneFileRule) {
  // One more than the 63 characters a DNS label may have.
  const std::string long_label(64, 'a');
  const std::string label(60, 'a');
  // Each label is legal, but the sum is not: four times 60 plus three dots is 243, and
  // ".example.com" brings it to 255. The final dot is not counted in that message.
  const std::string long_name = label + "." + label + "." + label + "." + label;
  expectCases(
      {
          {"www", "example.com", "www.example.com."},
          {"www", "example.com.", "www.example.com."},
          {"@", "example.com.", "example.com."},
          {"", "example.com", "example.com."},
          {"WWW.Example.COM.", "example.com.", "WWW.Example.COM."},
          {"a.b", "example.com.", "a.b.example.com."},
          {"_sip._tcp", "example.com.", "_sip._tcp.example.com."},
          {"*", "example.com.", "*.example.com."},
          {"www.example.com", "example.com.", "www.example.com.example.com."},
          {"host", ".", "host."},
          {"www.other.org.", "example.com.", "!name is not in the zone example.com."},
          {"badexample.com.", "example.com.", "!name is not in the zone"},
          {"a..b", "example.com.", "!name has an empty label"},
          {long_label, "example.com.", "!name has a label of 64 characters"},
          {"w w", "example.com.", "!name contains a space"},
          {"@.", ".", "!name has \"@\" as a label"},
          {"a.@", "example.com.", "!name has \"@\" as a label"},
          {"www", "", "!zone is empty"},
          {"www", ".example.com", "!zone has an empty label"},
          {long_name, "example.com.", "!the fully qualified name is 255 characters long"},
      },
      [](const Case& c) { return kestovar::functions::Fqdn(c.a, c.b); });
}

TEST(DnsNameFunctions, RelativeNameIsTheInverse) {
  expectCases(
      {
          {"www.example.com.", "example.com.", "www"},
          {"www.example.com", "example.com", "www"},
          {"a.b.Example.Com", "example.com.", "a.b"},
          {"example.com.", "example.com.", "@"},
          {"host.", ".", "host"},
          {"www", "example.com.", "!name is not in the zone example.com."},
          {"www.example.org.", "example.com.", "!name is not in the zone"},
          {"", "example.com.", "!name is empty"},
          {"www.example.com.", "", "!zone is empty"},
      },
      [](const Case& c) { return kestovar::functions::RelativeName(c.a, c.b); });
}

TEST(IPFunctions, Ipv6CanonicalFollowsRfc5952) {
  expectCases(
      {
          {"2001:0DB8:0000:0000:0000:0000:0000:0001", "", "2001:db8::1"},
          {"2001:db8:0:0:1:0:0:1", "", "2001:db8::1:0:0:1"},     // first of equal runs
          {"2001:db8:0:1:1:1:1:1", "", "2001:db8:0:1:1:1:1:1"},  // one zero group stays
          {"2001:0:0:1:0:0:0:1", "", "2001:0:0:1::1"},           // the longest run
          {"0:0:0:0:0:0:0:0", "", "::"},
          {"::1", "", "::1"},
          {"1::", "", "1::"},
          {"::ffff:192.0.2.1", "", "::ffff:192.0.2.1"},
          {"::ffff:c000:0201", "", "::ffff:192.0.2.1"},
          {"2001:db8::192.0.2.1", "", "2001:db8::c000:201"},
          {"192.0.2.1", "", "!\"192.0.2.1\" is an IPv4 address"},
          {"fe80::1%eth0", "", "!\"fe80::1%eth0\" has a zone index"},
          {"2001:db8:::1", "", "!\"2001:db8:::1\" is not an IPv4 or IPv6 address"},
          {"[2001:db8::1]", "", "!"},
          {"", "", "!"},
      },
      [](const Case& c) { return kestovar::functions::IPv6Canonical(c.a); });
}

// IPv6 is expanded to 32 hex digits before it is reversed, leading zeros included: the group 567
// counts as 0567 and comes out as 7.6.5.0.
TEST(IPFunctions, ReverseNames) {
  expectCases(
      {
          {"192.0.2.1", "", "1.2.0.192.in-addr.arpa."},
          {"2001:db8::567:89ab", "",
           "b.a.9.8.7.6.5.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa."},
          {"192.0.2.256", "", "!\"192.0.2.256\" is not an IPv4 or IPv6 address"},
          {"192.0.02.1", "", "!\"192.0.02.1\" is not"},
          {"example.com", "", "!"},
      },
      [](const Case& c) { return kestovar::functions::ReverseName(c.a); });
}

TEST(IPFunctions, CidrRanges) {
  expectCases(
      {
          {"192.0.2.0/24", "", "192.0.2.0-192.0.2.255"},
          {"10.0.0.0/8", "", "10.0.0.0-10.255.255.255"},
          {"192.0.2.7/32", "", "192.0.2.7-192.0.2.7"},
          {"0.0.0.0/0", "", "0.0.0.0-255.255.255.255"},
          {"192.0.2.128/25", "", "192.0.2.128-192.0.2.255"},
          {"2001:DB8::/32", "", "2001:db8::-2001:db8:ffff:ffff:ffff:ffff:ffff:ffff"},
          {"2001:db8::/127", "", "2001:db8::-2001:db8::1"},
          {"192.0.2.1/24", "", "!\"192.0.2.1/24\" has host bits set; the network is 192.0.2.0/24"},
          {"192.0.2.0/33", "", "!\"192.0.2.0/33\" has a prefix length"},
          {"192.0.2.0/", "", "!\"192.0.2.0/\" has a prefix length"},
          {"192.0.2.0/024", "", "!\"192.0.2.0/024\" has a prefix length"},
          {"192.0.2.0/-1", "", "!"},
          {"192.0.2.0", "", "!\"192.0.2.0\" is not in CIDR notation"},
          {"2001:db8::/129", "", "!"},
      },
      [](const Case& c) -> base::Result<std::string> {
        // The start and end are joined with "-" so that the shared checker can compare them as one
        // string; an error passes through unchanged.
        auto r = kestovar::functions::CidrRange(c.a);
        if (!r.ok()) return r.error();
        return r->start + "-" + r->end;
      });
}

TEST(TxtFunctions, SplitsAt255BytesOutsideCharactersAndJoinsBack) {
  using kestovar::functions::TxtJoin;
  using kestovar::functions::TxtSplit;
  // Empty text still gives one string, an empty one, and not an empty list.
  EXPECT_EQ(TxtSplit(""), std::vector<std::string>{""});
  EXPECT_EQ(TxtSplit(std::string(255, 'a')), std::vector<std::string>{std::string(255, 'a')});
  // 600 bytes split into 255, 255 and 90. The change from a to b at byte 300 falls inside the
  // second part, so joining the parts in a wrong order would show.
  const std::string long_text = std::string(300, 'a') + std::string(300, 'b');
  auto parts = TxtSplit(long_text);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].size(), 255u);
  EXPECT_EQ(parts[1].size(), 255u);
  EXPECT_EQ(parts[2].size(), 90u);
  EXPECT_EQ(TxtJoin(parts), long_text);

  // "€" is 3 bytes: 254 bytes then one € must not be cut after its first byte.
  const std::string euro = "\xe2\x82\xac";
  // 254 + 3 = 257 bytes, so a cut at 255 would take one byte of the sign. The cut moves back to
  // 254 and the whole sign opens the second part.
  const std::string text = std::string(254, 'x') + euro + "tail";
  parts = TxtSplit(text);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0], std::string(254, 'x'));
  EXPECT_EQ(parts[1], euro + "tail");
  EXPECT_EQ(TxtJoin(parts), text);
}

// The provider answers calls without being configured, and names the argument at fault.
TEST(ProviderFunctions, CalledOnAnUnconfiguredProvider) {
  auto provider = kestovar::Provider();
  // A bad_argument of -1 means the call must succeed and return want. Otherwise it is the
  // zero-based index the error must carry, and want is not looked at.
  struct Call {
    std::string name;
    std::vector<Value> args;
    Value want;
    int64_t bad_argument = -1;
  };
  const auto strings = [](std::vector<std::string> v) {
    std::vector<Value> out;
    for (auto& s : v) out.push_back(Value::String(s));
    return out;
  };
  // A null inside the list given to txt_join is blamed on argument 0, the list, as the index
  // counts arguments and not elements. A null passed directly to cidr_range is an error too, not a
  // null result.
  const std::vector<Call> calls = {
      {"fqdn", strings({"www", "example.com"}), Value::String("www.example.com.")},
      {"fqdn", strings({"www", "bad..zone"}), Value(), 1},
      {"fqdn", strings({"a..b", "example.com"}), Value(), 0},
      {"relative_name", strings({"www.example.com.", "example.com."}), Value::String("www")},
      {"txt_split", strings({"abc"}), Value::List(schema::Type::String(), strings({"abc"}))},
      {"txt_join",
       {Value::List(schema::Type::String(), strings({"ab", "cd"}))},
       Value::String("abcd")},
      {"txt_join",
       {Value::List(schema::Type::String(),
                    {Value::String("a"), Value::Null(schema::Type::String())})},
       Value(),
       0},
      {"ipv6_canonical", strings({"2001:DB8::0:1"}), Value::String("2001:db8::1")},
      {"ipv6_canonical", strings({"nope"}), Value(), 0},
      {"reverse_name", strings({"192.0.2.1"}), Value::String("1.2.0.192.in-addr.arpa.")},
      {"cidr_range", strings({"192.0.2.0/30"}),
       Value::Object({{"start", Value::String("192.0.2.0")}, {"end", Value::String("192.0.2.3")}})},
      {"cidr_range", strings({"192.0.2.1/30"}), Value(), 0},
      {"cidr_range", {Value::Null(schema::Type::String())}, Value(), 0},
  };
  for (const auto& c : calls) {
    auto r = provider->CallFunction(c.name, c.args);
    // The ASSERT before each use of r.error guards the reads that follow it.
    if (c.bad_argument < 0) {
      ASSERT_FALSE(r.error) << c.name << ": " << r.error->text;
      EXPECT_EQ(r.result, c.want) << c.name;
    } else {
      ASSERT_TRUE(r.error) << c.name;
      EXPECT_EQ(r.error->argument, c.bad_argument) << c.name << ": " << r.error->text;
    }
  }
  // With an unknown function there is no argument to blame, so the error must leave its index
  // unset.
  auto unknown = provider->CallFunction("nope", {});
  ASSERT_TRUE(unknown.error);
  EXPECT_FALSE(unknown.error->argument);
  // fqdn takes two arguments. Too few must come back as an error; which index it carries is left
  // open here.
  auto wrong_count = provider->CallFunction("fqdn", {Value::String("www")});
  ASSERT_TRUE(wrong_count.error);
}

// An error names the argument at fault and quotes at most its first 200 bytes, cut between
// characters and followed by the argument's length.
TEST(ProviderFunctions, ErrorsQuoteAtMostTheFirst200BytesOfTheArgument) {
  auto provider = kestovar::Provider();
  // 1 << 20 is 1048576 bytes, far past what a message should repeat.
  const std::string huge(1 << 20, 'x');
  const std::string cut_huge = "\"" + std::string(200, 'x') + "\"… ";
  // The 200th byte is the first of "é": the quote ends before it.
  const std::string accented = std::string(199, 'a') + "é" + std::string(100, 'b');
  const std::string cut_accented = "\"" + std::string(199, 'a') + "\"… (301 bytes) ";
  struct Case {
    std::string function;
    std::vector<std::string> args;
    int64_t argument;
    std::string start;  // of the error's text
  };
  const std::vector<Case> cases = {
      {"fqdn", {huge, "example.com"}, 0, cut_huge + "(1048576 bytes) is 1048576 characters"},
      {"fqdn", {"www", huge + "."}, 1, cut_huge + "(1048577 bytes) is 1048576 characters"},
      {"relative_name", {accented, "example.com"}, 0, cut_accented + "is 301 characters"},
      {"ipv6_canonical", {huge}, 0, cut_huge + "(1048576 bytes) is not an IPv4 or IPv6"},
      {"reverse_name", {accented}, 0, cut_accented + "is not an IPv4 or IPv6"},
      {"cidr_range", {huge}, 0, cut_huge + "(1048576 bytes) is not in CIDR notation"},
      {"cidr_range", {"192.0.2.0/" + huge}, 0, "\"192.0.2.0/" + std::string(190, 'x') + "\"… "},
      {"ipv6_canonical", {"192.0.2.1"}, 0, "\"192.0.2.1\" is an IPv4 address"},
  };
  for (const auto& c : cases) {
    std::vector<Value> args;
    for (const auto& a : c.args) args.push_back(Value::String(a));
    const auto r = provider->CallFunction(c.function, args);
    ASSERT_TRUE(r.error) << c.function;
    EXPECT_EQ(r.error->argument, c.argument) << c.function;
    EXPECT_EQ(r.error->text.rfind(c.start, 0), 0u) << c.function << ": " << r.error->text;
    // The start alone would not reveal an argument repeated later in the text; this bound on the
    // whole message does.
    EXPECT_LT(r.error->text.size(), 300u) << c.function;
  }
}

}  // namespace
