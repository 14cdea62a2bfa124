/*
 * Fills a record from an attribute map with mapDecode and turns one back into a map with
 * mapEncode, both guided by the field table in ProfileFields. A local Probe type with its own
 * table covers each kind of field, and two SDK types show the same encoding on real tables.
 */
#include "kestovar/records/attribute_map.h"

#include <gtest/gtest.h>

namespace kestovar::testing {

// A record with a field of each mapped kind, one field left out of the mapping and one list.
struct Probe {
  std::string Name;
  int64_t Interval = 0;
  bool Enabled = false;
  std::string Secret;
  std::vector<std::string> Agents;

  // Lets a case compare the whole record, so a field that should have stayed untouched is checked
  // too.
  bool operator==(const Probe&) const = default;
};

}  // namespace kestovar::testing

// Must stand at global scope and before the first mapDecode or mapEncode of a Probe, which would
// otherwise instantiate the primary template. `Secret` has no attribute name and is therefore
// unmapped; `Agents` has one but is a list, and is passed over for that reason.
template <>
struct ksvrsdk::ProfileFields<kestovar::testing::Probe> {
  using R = kestovar::testing::Probe;
  static constexpr auto kFields = std::tuple{
      Field("name", &R::Name, Written::kAlways, "name"),
      Field("interval", &R::Interval, Written::kAlways, "interval"),
      Field("enabled", &R::Enabled, Written::kAlways, "enabled"),
      Field("secret", &R::Secret),
      Field("agents", &R::Agents, Written::kAlways, "agents"),
  };
};

namespace kestovar {
namespace {

using schema::Datum;
using testing::Probe;

TEST(MapDecode, MatchesNamesConvertsScalarsAndIgnoresTheRest) {
  struct Case {
    std::string name;
    Datum::Map attributes;
    Probe want;
  };
  // Text numbers may carry a base prefix, so "0x10" gives 16, and a number other than zero counts
  // as true. When two keys differ only in case, the exact one decides.
  std::vector<Case> cases = {
      {"exact names",
       {{"name", "p"}, {"interval", 30}, {"enabled", true}},
       {.Name = "p", .Interval = 30, .Enabled = true}},
      {"letter case ignored", {{"NAME", "p"}, {"Interval", 5}}, {.Name = "p", .Interval = 5}},
      {"exact name wins over a case-insensitive one",
       {{"NAME", "upper"}, {"name", "exact"}},
       {.Name = "exact"}},
      {"text to number and boolean",
       {{"interval", "0x10"}, {"enabled", "true"}},
       {.Interval = 16, .Enabled = true}},
      {"number and boolean to text", {{"name", 42}}, {.Name = "42"}},
      {"boolean to number, number to boolean",
       {{"interval", true}, {"enabled", 3}},
       {.Interval = 1, .Enabled = true}},
      {"unmapped and unknown attributes ignored",
       {{"secret", "s"}, {"agents", Datum::List{"a"}}, {"codes", Datum::List{"DE"}}},
       {}},
  };
  for (const auto& c : cases) {
    Probe got;
    auto st = mapDecode(c.attributes, &got);
    EXPECT_TRUE(st.ok()) << c.name << ": " << st.error().message();
    EXPECT_EQ(got, c.want) << c.name;
  }
  // A null value means "not given" and leaves the field as it was, instead of resetting it to
  // empty.
  Probe kept{.Name = "kept"};
  ASSERT_TRUE(mapDecode({{"name", Datum()}}, &kept).ok());
  EXPECT_EQ(kept.Name, "kept");
}

// The three messages are in text order, not field order, so a quote sorts before "cannot". The
// extra key `Name` does not step in for the failing exact key `name`.
TEST(MapDecode, FailingConversionsAreGatheredAndTheRestIsFilled) {
  Probe got;
  auto st = mapDecode(
      {{"name", Datum::List{"x"}}, {"interval", "ten"}, {"enabled", "maybe"}, {"Name", "other"}},
      &got);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(),
            "3 error(s) decoding:\n\n"
            "* 'name' expected type 'string', got unconvertible type '[]interface {}'\n"
            "* cannot parse 'enabled' as bool: strconv.ParseBool: parsing \"maybe\": invalid "
            "syntax\n"
            "* cannot parse 'interval' as int: strconv.ParseInt: parsing \"ten\": invalid syntax");
  // A failed decode still writes the fields that convert, so after an error the record is partly
  // filled.
  Probe partial;
  auto one = mapDecode({{"name", "ok"}, {"interval", Datum::Map{}}}, &partial);
  ASSERT_FALSE(one.ok());
  EXPECT_EQ(partial.Name, "ok");
}

TEST(MapEncode, OneEntryPerMappedScalarField) {
  // Zero and false are set on purpose: they must be written like other values, while `Secret` and
  // `Agents` are left out.
  Probe p{.Name = "p", .Interval = 0, .Enabled = false, .Secret = "s", .Agents = {"a"}};
  EXPECT_EQ(mapEncode(p), (Datum::Map{{"name", "p"}, {"interval", 0}, {"enabled", false}}));
  EXPECT_EQ(mapEncode(ksvrsdk::IPAddrDTO{.CIDR = "10.0.0.0/8"}),
            (Datum::Map{{"start", ""}, {"end", ""}, {"cidr", "10.0.0.0/8"}, {"address", ""}}));
  // `Codes` is a list, so it gives no entry at all, not an empty one.
  EXPECT_EQ(mapEncode(ksvrsdk::GeoInfo{.Name = "eu", .IsAccountLevel = true, .Codes = {}}),
            (Datum::Map{{"name", "eu"}, {"is_account_level", true}}));
}

}  // namespace
}  // namespace kestovar
