/*
 * Parses JSON text, runs it through DecodeProfile into a profile struct, and checks either the
 * exact error text or the resulting field values. Table-driven tests give every case a fresh
 * profile, so nothing carries over from one input to the next. Between them the tests pin down
 * that problems are gathered rather than stopping at the first, that scalars convert between
 * number, text and boolean, and that member names can match in a different case. A list left out
 * and an empty list stay distinct after decoding.
 */
#include <string>

#include <gtest/gtest.h>

#include "ksvrsdk/profile.h"
#include "ksvrsdk/profile_codec.h"

namespace ksvrsdk {
namespace {

using nlohmann::json;

// profile is JSON source text, parsed only when the case runs. error is the whole expected
// message, compared exactly, so its line breaks and order count too.
struct ErrorCase {
  std::string name;
  std::string profile;
  std::string error;
};

// A JSON object yields a counted header, a blank line and one bullet per problem, while a
// top-level value of another kind yields its single message without header or bullet.
TEST(ProfileDecode, Errors) {
  // Unknown members of one object share a bullet, so four stray names in two objects count as 2
  // errors. Bullets and names sort by byte: "Alpha" precedes "zeta", and lines starting with a
  // quote precede those starting with "cannot". In TwoCaseVariants, MAXTOLB takes the field and
  // maxtolb is left over. AllGatheredAndSorted reports six problems, with none for "weight":true
  // or "rdata":1, because those values convert.
  const ErrorCase cases[] = {
      {"TopLevelExtra", R"({"description":"d","foo":1})",
       "1 error(s) decoding:\n\n* '' has invalid keys: foo"},
      {"ExtraMembersSortedAndNested",
       R"({"zeta":1,"Alpha":2,"rdataInfo":[{"state":"a"},{"state":"b","bogus":0,"Bad":1}]})",
       "2 error(s) decoding:\n\n* '' has invalid keys: Alpha, zeta\n"
       "* 'rdataInfo[1]' has invalid keys: Bad, bogus"},
      {"ExactMatchLeavesCaseVariant", R"({"maxToLB":1,"MaxToLB":2})",
       "1 error(s) decoding:\n\n* '' has invalid keys: MaxToLB"},
      {"TwoCaseVariants", R"({"maxtolb":1,"MAXTOLB":2})",
       "1 error(s) decoding:\n\n* '' has invalid keys: maxtolb"},
      {"IntText", R"({"rdataInfo":[{"priority":"abc"}]})",
       "1 error(s) decoding:\n\n* cannot parse 'rdataInfo[0].priority' as int: "
       "strconv.ParseInt: parsing \"abc\": invalid syntax"},
      {"IntEmptyText", R"({"maxToLB":""})",
       "1 error(s) decoding:\n\n* cannot parse 'maxToLB' as int: "
       "strconv.ParseInt: parsing \"\": invalid syntax"},
      {"IntTextOutOfRange", R"({"maxToLB":"9223372036854775808"})",
       "1 error(s) decoding:\n\n* cannot parse 'maxToLB' as int: "
       "strconv.ParseInt: parsing \"9223372036854775808\": value out of range"},
      {"IntTextQuoted", R"({"maxToLB":"a\"\n\u00e9\u0001"})",
       "1 error(s) decoding:\n\n* cannot parse 'maxToLB' as int: "
       "strconv.ParseInt: parsing \"a\\\"\\n\xC3\xA9\\x01\": invalid syntax"},
      {"IntNumberOutOfRange", R"({"maxToLB":1e19})",
       "1 error(s) decoding:\n\n* 'maxToLB' expected type 'int64', got unconvertible type "
       "'float64'"},
      {"IntFromObject", R"({"maxToLB":{}})",
       "1 error(s) decoding:\n\n* 'maxToLB' expected type 'int64', got unconvertible type "
       "'map[string]interface {}'"},
      {"BoolText", R"({"runProbes":"yes"})",
       "1 error(s) decoding:\n\n* cannot parse 'runProbes' as bool: "
       "strconv.ParseBool: parsing \"yes\": invalid syntax"},
      {"BoolFromList", R"({"actOnProbes":[true]})",
       "1 error(s) decoding:\n\n* 'actOnProbes' expected type 'bool', got unconvertible type "
       "'[]interface {}'"},
      {"StringFromList", R"({"rdataInfo":[{"state":[1]}]})",
       "1 error(s) decoding:\n\n* 'rdataInfo[0].state' expected type 'string', got "
       "unconvertible type '[]interface {}'"},
      {"ContextFromList", R"({"@context":[]})",
       "1 error(s) decoding:\n\n* '@context' expected type 'ksvrsdk.ProfileSchema', got "
       "unconvertible type '[]interface {}'"},
      {"RecordFromText", R"({"backupRecord":"x"})",
       "1 error(s) decoding:\n\n* 'backupRecord' expected a map, got 'string'"},
      {"RecordFromList", R"({"backupRecord":[{}]})",
       "1 error(s) decoding:\n\n* 'backupRecord' expected a map, got 'slice'"},
      {"ListFromObject", R"({"rdataInfo":{"state":"x"}})",
       "1 error(s) decoding:\n\n* 'rdataInfo': source data must be an array or slice, got map"},
      {"ListFromNumber", R"({"rdataInfo":5})",
       "1 error(s) decoding:\n\n* 'rdataInfo[0]' expected a map, got 'float64'"},
      {"AllGatheredAndSorted",
       R"({"runProbes":"x","rdataInfo":[{"weight":true,"threshold":[]},7],"backupRecord":)"
       R"({"rdata":1,"failoverDelay":"z","q":0},"foo":null})",
       "6 error(s) decoding:\n\n"
       "* '' has invalid keys: foo\n"
       "* 'backupRecord' has invalid keys: q\n"
       "* 'rdataInfo[0].threshold' expected type 'int64', got unconvertible type "
       "'[]interface {}'\n"
       "* 'rdataInfo[1]' expected a map, got 'float64'\n"
       "* cannot parse 'backupRecord.failoverDelay' as int: strconv.ParseInt: parsing \"z\": "
       "invalid syntax\n"
       "* cannot parse 'runProbes' as bool: strconv.ParseBool: parsing \"x\": invalid syntax"},
      {"NotAnObject", R"("profile")", "'' expected a map, got 'string'"},
  };
  for (const ErrorCase& c : cases) {
    TCPoolProfile p;
    base::Status s = DecodeProfile(json::parse(c.profile), &p);
    // error() is read next, so a decode that unexpectedly succeeds ends the test here, skipping
    // the remaining cases.
    ASSERT_FALSE(s.ok()) << c.name;
    EXPECT_EQ(s.error().message(), c.error) << c.name;
  }
}

// An error path joins member names with dots and adds zero-based list indexes. The second code of
// the second record becomes rdataInfo[1].geoInfo.codes[1]; its valid neighbour "US" adds no error.
TEST(ProfileDecode, NestedErrorPaths) {
  DirPoolProfile p;
  base::Status s =
      DecodeProfile(json::parse(R"({"rdataInfo":[{},{"geoInfo":{"codes":["US",[]],"x":1}}],)"
                                R"("noResponse":{"ipInfo":{"ips":[{"cidr":"1/8","port":1}]}}})"),
                    &p);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(),
            "3 error(s) decoding:\n\n"
            "* 'noResponse.ipInfo.ips[0]' has invalid keys: port\n"
            "* 'rdataInfo[1].geoInfo' has invalid keys: x\n"
            "* 'rdataInfo[1].geoInfo.codes[1]' expected type 'string', got unconvertible type "
            "'[]interface {}'");
}

// member is one or more JSON members without the surrounding braces. want names only the fields
// that should change, leaving the others at their defaults.
struct ValueCase {
  std::string member;
  SBRDataInfo want;
};

TEST(ProfileDecode, ValueConversions) {
  // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. Text integers honour base
  // prefixes: "017" is 1*8+7 = 15 and "-0x1F" is -(16+15) = -31. 9007199254740993 is 2^53+1, which
  // a double cannot hold, so it would come out changed if integers passed through floating point.
  // Numbers turned into text lose trailing zeros and exponents, and null leaves the default in
  // place.
  const ValueCase cases[] = {
      {R"("priority":2.9)", {.Priority = 2}},
      {R"("priority":-2.9)", {.Priority = -2}},
      {R"("priority":"7")", {.Priority = 7}},
      {R"("priority":"-0x1F")", {.Priority = -31}},
      {R"("priority":"017")", {.Priority = 15}},
      {R"("priority":"-9223372036854775808")", {.Priority = INT64_MIN}},
      {R"("priority":true)", {.Priority = 1}},
      {R"("priority":9007199254740993)", {.Priority = 9007199254740993}},
      {R"("runProbes":0)", {.RunProbes = false}},
      {R"("runProbes":0.5)", {.RunProbes = true}},
      {R"("runProbes":"T")", {.RunProbes = true}},
      {R"("runProbes":"False")", {.RunProbes = false}},
      {R"("runProbes":"")", {.RunProbes = false}},
      {R"("state":true)", {.State = "1"}},
      {R"("state":false)", {.State = "0"}},
      {R"("state":7)", {.State = "7"}},
      {R"("state":2.50)", {.State = "2.5"}},
      {R"("state":1e21)", {.State = "1000000000000000000000"}},
      {R"("state":1e-7)", {.State = "0.0000001"}},
      {R"("state":null,"weight":null)", {}},
  };
  for (const ValueCase& c : cases) {
    TCPoolProfile p;
    // For the first case the spliced text is {"rdataInfo":[{"priority":2.9}]}.
    base::Status s = DecodeProfile(json::parse(R"({"rdataInfo":[{)" + c.member + "}]}"), &p);
    ASSERT_TRUE(s.ok()) << c.member << ": " << s.error().message();
    // Must stop on a wrong size, since the next line indexes element 0.
    ASSERT_EQ(p.RDataInfo.size(), 1u) << c.member;
    // Comparing the whole record also catches a conversion that writes to a neighbouring field.
    EXPECT_EQ(p.RDataInfo[0], c.want) << c.member;
  }
}

TEST(ProfileDecode, MemberNamesIgnoringCase) {
  TCPoolProfile p;
  base::Status s = DecodeProfile(
      json::parse(R"({"MAXTOLB":3,"bac\u212aupRecord":{"RDATA":"r"},"Description":"d"})"), &p);
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ(p.MaxToLB, 3);
  EXPECT_EQ(p.Description, "d");
  ASSERT_TRUE(p.BackupRecord.has_value());
  EXPECT_EQ(p.BackupRecord->RData, "r");
}

// Covers the forms a list can take: the bare text "US" becomes a one-element list, an empty object
// becomes an empty list, and a missing member leaves the optional unset.
TEST(ProfileDecode, ListsAndReferences) {
  DirPoolProfile p;
  base::Status s =
      DecodeProfile(json::parse(R"({"rdataInfo":[{"geoInfo":{"name":"a","codes":"US"}},)"
                                R"({"geoInfo":{"name":"b","codes":{}}},{"geoInfo":{"name":"c"}},)"
                                R"({"ipInfo":{"name":"d","ips":[]}},null],"noResponse":null})"),
                    &p);
  ASSERT_TRUE(s.ok()) << s.error().message();
  ASSERT_EQ(p.RDataInfo.size(), 5u);
  EXPECT_EQ(p.RDataInfo[0].GeoInfo->Codes, std::vector<std::string>{"US"});
  // An unset optional never equals a vector, so this passes only if Codes holds a list that is
  // empty.
  EXPECT_EQ(p.RDataInfo[1].GeoInfo->Codes, std::vector<std::string>{});
  EXPECT_FALSE(p.RDataInfo[2].GeoInfo->Codes.has_value());
  EXPECT_FALSE(p.RDataInfo[2].IPInfo.has_value());
  EXPECT_EQ(p.RDataInfo[3].IPInfo->Ips, std::vector<IPAddrDTO>{});
  // A null element still takes its place in the list, as a default record; dropping it would shift
  // the indexes of later elements.
  EXPECT_EQ(p.RDataInfo[4], DPRDataInfo{});
  EXPECT_EQ(p.NoResponse, DPRDataInfo{});
}

}  // namespace
}  // namespace ksvrsdk
