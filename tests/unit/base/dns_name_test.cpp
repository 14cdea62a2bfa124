/*
 * Checks how an owner name and its zone are joined into one fully qualified name, using a table in
 * which either may lack the final dot.
 */
#include "base/dns_name.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(QualifiedOwnerTest, NamesResolveWithinTheirZone) {
  struct Case {
    const char* name;
    const char* zone;
    const char* qualified;
  };
  const Case cases[] = {
      {"", "example.com.", "example.com."},
      {"@", "example.com", "example.com."},
      {"example.com", "example.com.", "example.com."},
      {"www", "example.com.", "www.example.com."},
      {"www", "example.com", "www.example.com."},
      {"www.example.com", "example.com.", "www.example.com."},
      {"other.org.", "example.com.", "other.org."},
      {"www.example.co", "example.com.", "www.example.co.example.com."},
      {"notexample.com", "example.com.", "notexample.com.example.com."},
      {"WWW", "Example.COM.", "WWW.Example.COM."},
      {"www.EXAMPLE.com", "example.com.", "www.EXAMPLE.com.example.com."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QualifiedOwner(c.name, c.zone), c.qualified) << c.name << " in " << c.zone;
  }
}

}  // namespace
}  // namespace base
