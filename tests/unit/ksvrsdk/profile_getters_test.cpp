/*
 * Exercises the getters that read a profile's @context before decoding it. withContext builds the
 * raw JSON; typed getters then accept a single schema each, while GetProfileObject picks the
 * variant alternative from the schema it finds. Errors about the context come first, and decoding
 * errors appear only once the context has been accepted.
 */
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "ksvrsdk/profile.h"

namespace ksvrsdk {
namespace {

using nlohmann::json;

// members is JSON text without outer braces; left empty, it parses as {}. The context is assigned
// after parsing, so it replaces any "@context" given in members.
RawProfile withContext(std::string_view context, std::string members = "") {
  json p = json::parse("{" + members + "}");
  p["@context"] = context;
  return p;
}

TEST(ProfileGetters, ContextConstants) {
  EXPECT_EQ(ProfileSchemaDirPool, "http://schemas.kestovar.com/DirPool.jsonschema");
  EXPECT_EQ(ProfileSchemaRDPool, "http://schemas.kestovar.com/RDPool.jsonschema");
  EXPECT_EQ(ProfileSchemaSBPool, "http://schemas.kestovar.com/SBPool.jsonschema");
  EXPECT_EQ(ProfileSchemaTCPool, "http://schemas.kestovar.com/TCPool.jsonschema");
}

// The stray member foo would fail decoding, yet the mismatched getters report only the context,
// showing that the check precedes decoding. The final call, whose context does match, reaches the
// decoder and reports foo.
TEST(ProfileGetters, ContextMismatchDecodesNothing) {
  RawProfile rd = withContext(ProfileSchemaRDPool, R"("foo":1)");
  const std::string found = " http://schemas.kestovar.com/RDPool.jsonschema";
  EXPECT_EQ(GetTCPoolProfile(rd).error().message(),
            "incorrect JSON-LD @context for TCPoolProfile" + found);
  EXPECT_EQ(GetSBPoolProfile(rd).error().message(),
            "incorrect JSON-LD @context for SBPoolProfile" + found);
  EXPECT_EQ(GetDirPoolProfile(rd).error().message(),
            "incorrect JSON-LD @context for DirPoolProfile" + found);
  EXPECT_EQ(GetRDPoolProfile(withContext(ProfileSchemaTCPool)).error().message(),
            "incorrect JSON-LD @context for RDPoolProfile " + std::string(ProfileSchemaTCPool));
  EXPECT_EQ(GetRDPoolProfile(rd).error().message(),
            "1 error(s) decoding:\n\n* '' has invalid keys: foo");
}

TEST(ProfileGetters, MissingOrNonTextContext) {
  // Values that are not objects count as having no context, and so does a null one. "@CONTEXT" is
  // not accepted either: this lookup is case-sensitive.
  const std::pair<RawProfile, std::string> cases[] = {
      {json::object(), "profile has no JSON-LD @context"},
      {json(nullptr), "profile has no JSON-LD @context"},
      {json::array({1}), "profile has no JSON-LD @context"},
      {json::parse(R"({"@context":null})"), "profile has no JSON-LD @context"},
      {json::parse(R"({"@CONTEXT":"x"})"), "profile has no JSON-LD @context"},
      {json::parse(R"({"@context":5})"),
       "JSON-LD @context of the profile is not text: got 'float64'"},
      {json::parse(R"({"@context":{"a":1}})"),
       "JSON-LD @context of the profile is not text: got 'map[string]interface {}'"},
  };
  // All four entry points must give the same message, whichever schema they expect.
  for (const auto& [raw, error] : cases) {
    EXPECT_EQ(GetContext(raw).error().message(), error) << raw.dump();
    EXPECT_EQ(GetTCPoolProfile(raw).error().message(), error) << raw.dump();
    EXPECT_EQ(GetDirPoolProfile(raw).error().message(), error) << raw.dump();
    EXPECT_EQ(GetProfileObject(raw).error().message(), error) << raw.dump();
  }
}

// std::get throws if the variant holds another alternative, so choosing the wrong type fails the
// test even where holds_alternative is not checked first.
TEST(ProfileGetters, ProfileObjectByContext) {
  auto tc = GetProfileObject(withContext(ProfileSchemaTCPool, R"("maxToLB":2)"));
  ASSERT_TRUE(tc.ok()) << tc.error().message();
  ASSERT_TRUE(std::holds_alternative<TCPoolProfile>(*tc));
  EXPECT_EQ(std::get<TCPoolProfile>(*tc).MaxToLB, 2);
  EXPECT_EQ(std::get<TCPoolProfile>(*tc).Context, ProfileSchemaTCPool);

  auto rd = GetProfileObject(withContext(ProfileSchemaRDPool, R"("order":"FIXED")"));
  ASSERT_TRUE(rd.ok());
  EXPECT_EQ(std::get<RDPoolProfile>(*rd).Order, "FIXED");

  // The text "3" arrives as the number 3, so the usual conversions apply on this path too.
  auto sb = GetProfileObject(withContext(ProfileSchemaSBPool, R"("maxActive":"3")"));
  ASSERT_TRUE(sb.ok());
  EXPECT_EQ(std::get<SBPoolProfile>(*sb).MaxActive, 3);

  auto dir = GetProfileObject(withContext(ProfileSchemaDirPool, R"("conflictResolve":"IP")"));
  ASSERT_TRUE(dir.ok());
  EXPECT_EQ(std::get<DirPoolProfile>(*dir).ConflictResolve, "IP");

  EXPECT_EQ(GetProfileObject(withContext(ProfileSchemaDirPool, R"("x":1)")).error().message(),
            "1 error(s) decoding:\n\n* '' has invalid keys: x");
  EXPECT_EQ(GetProfileObject(withContext("X")).error().message(),
            "fallthrough on GetProfileObject type X");
  // The schema is compared exactly: one trailing space is enough to miss TCPool, and the message
  // repeats the context with that space.
  EXPECT_EQ(GetProfileObject(withContext(std::string(ProfileSchemaTCPool) + " ")).error().message(),
            "fallthrough on GetProfileObject type http://schemas.kestovar.com/TCPool.jsonschema ");
}

}  // namespace
}  // namespace ksvrsdk
