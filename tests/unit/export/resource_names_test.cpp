/*
 * Covers the steps from a record's owner name to a resource name: RelativeOwner strips the zone,
 * NamePart makes the rest a valid identifier, and ResourceNames numbers repeats.
 */
#include "kestovar/export/resource_names.h"

#include <gtest/gtest.h>

namespace kestovar::exporter {
namespace {

// Letter case and a missing final dot do not affect the match, and the owner's case is kept. The
// zone must match at a label boundary, so `xexample.com.` stays whole.
TEST(ResourceNamesTest, RelativeOwner) {
  struct Case {
    std::string owner, zone, relative;
  };
  for (const auto& c : std::vector<Case>{
           {"www.example.com.", "example.com.", "www"},
           {"WWW.Example.COM.", "example.com", "WWW"},
           {"a.b.example.com", "example.com.", "a.b"},
           {"example.com.", "example.com.", "example.com."},
           {"example.com", "example.com.", "example.com."},
           {"www.example.org.", "example.com.", "www.example.org."},
           {"xexample.com.", "example.com.", "xexample.com."},
       }) {
    EXPECT_EQ(RelativeOwner(c.owner, c.zone), c.relative) << c.owner;
  }
}

// A final dot marks a full name, which becomes `apex`. Runs of separators shrink to one
// underscore, and `r_` goes before a leading digit or stands in for nothing.
TEST(ResourceNamesTest, NamePart) {
  struct Case {
    std::string relative, part;
  };
  for (const auto& c : std::vector<Case>{
           {"www", "www"},
           {"Mail.EU", "mail_eu"},
           {"example.com.", "apex"},
           {"_dmarc", "_dmarc"},
           {"dkim._domainkey", "dkim_domainkey"},
           {"*", "wildcard"},
           {"*.app", "wildcard_app"},
           {"1st", "r_1st"},
           {"a--b", "a_b"},
           {"-", "r_"},
           {"", "r_"},
       }) {
    EXPECT_EQ(NamePart(c.relative), c.part) << c.relative;
  }
}

// `x_2` was taken literally, so the second `x` skips 2 and becomes `x_3`.
TEST(ResourceNamesTest, CollisionsGetTheNextFreeNumber) {
  ResourceNames names;
  EXPECT_EQ(names.Unique("a_b_a"), "a_b_a");
  EXPECT_EQ(names.Unique("a_b_a"), "a_b_a_2");
  EXPECT_EQ(names.Unique("x_2"), "x_2");
  EXPECT_EQ(names.Unique("x"), "x");
  EXPECT_EQ(names.Unique("x"), "x_3");
  EXPECT_EQ(names.Unique("a_b_a"), "a_b_a_3");
}

}  // namespace
}  // namespace kestovar::exporter
