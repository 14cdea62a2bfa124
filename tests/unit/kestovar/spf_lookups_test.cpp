/*
 * Checks SpfLookups, which returns either the number of DNS-querying terms in an SPF text or an
 * error saying why the text isn't valid. One table covers counts, the other refusals.
 */
#include "kestovar/functions/spf_lookups.h"

#include <gtest/gtest.h>

namespace kestovar::functions {
namespace {

// The terms a, mx, ptr, include, exists and redirect count one each, in any letter case and with
// any qualifier; ip4, ip6, all, exp and unknown modifiers count nothing. "v=spf1 mx
// exp=explain.example.net unknown=x -all" therefore gives 1. Repeats count again and the total
// isn't capped, so eleven "a" terms give 11.
TEST(SpfLookups, CountsTheTermsThatQueryDns) {
  struct Case {
    std::string text;
    int64_t lookups;
  };
  for (const auto& c : std::vector<Case>{
           {"v=spf1", 0},
           {"v=spf1 -all", 0},
           {"V=SPF1 ip4:192.0.2.0/24 ip6:2001:db8::/32 ~all", 0},
           {"v=spf1 a mx -all", 2},
           {"v=spf1 a/24 mx:mail.example.com/24//64 ptr -all", 3},
           {"v=spf1 include:_spf.example.net include:_spf.example.org ?all", 2},
           {"v=spf1 +a -mx ~ptr ?exists:%{i}.bl.example.net -all", 4},
           {"v=spf1 mx redirect=_spf.example.net", 2},
           {"v=spf1 mx exp=explain.example.net unknown=x -all", 1},
           {"v=spf1  a   mx  ", 2},
           {"v=spf1 INCLUDE:a.example A MX PTR EXISTS:b.example REDIRECT=c.example", 6},
           {"v=spf1 a a a a a a a a a a a", 11},
       }) {
    auto r = SpfLookups(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().message();
    EXPECT_EQ(*r, c.lookups) << c.text;
  }
}

TEST(SpfLookups, RefusesTextsThatAreNotSpf) {
  struct Case {
    std::string text, error;
  };
  // The version must be a whole word, so "v=spf10" is refused. The qualifier is taken off before
  // the name is looked up, which is why a lone "-" is reported as the empty name.
  for (const auto& c : std::vector<Case>{
           {"", "not an SPF record"},
           {"v=spf10 a", "not an SPF record"},
           {"spf1 a", "not an SPF record"},
           {"v=DKIM1; k=rsa", "not an SPF record"},
           {"v=spf1 include", "include needs"},
           {"v=spf1 include:", "include needs"},
           {"v=spf1 exists", "exists needs"},
           {"v=spf1 redirect=", "redirect= needs"},
           {"v=spf1 redirect=a.example redirect=b.example", "redirect appears twice"},
           {"v=spf1 exp=a.example exp=b.example", "exp appears twice"},
           {"v=spf1 mxx", "\"mxx\" is not an SPF mechanism"},
           {"v=spf1 -", "\"\" is not an SPF mechanism"},
       }) {
    auto r = SpfLookups(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    // The table holds fragments, so the rest of the message may change freely.
    EXPECT_NE(r.error().message().find(c.error), std::string::npos)
        << c.text << ": " << r.error().message();
  }
}

}  // namespace
}  // namespace kestovar::functions
