/*
 * Checks validator messages, the walk of ValidateConfig over a configuration, and how
 * ResolveProviderConfig fills in provider arguments. ValidateConfig goes through the schema, calls
 * a validator with the value and its dotted key, and turns the result into diagnostics with a
 * path. ResolveProviderConfig takes a value from the configuration, then from the environment,
 * then from the default. Its test changes process-wide environment variables, so the order of its
 * steps matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixture.h"
#include "schema/framework/config_check.h"
#include "schema/framework/validators.h"

namespace schema {
namespace {

using fixture::Int;
using fixture::Obj;
using fixture::PoolConfig;
using fixture::PoolSchema;
using fixture::Rdata;
using fixture::RdataSet;
using fixture::Str;

TEST(Validators, MessagesNameTheKeyTheChoicesAndTheValue) {
  // The second argument tells whether case is ignored: with false "round_robin" is refused, with
  // true "fixed" matches "FIXED".
  auto inList = StringInSlice({"FIXED", "RANDOM", "ROUND_ROBIN"}, false);
  EXPECT_EQ(inList("round_robin", "order").errors,
            std::vector<std::string>{
                "expected order to be one of [FIXED RANDOM ROUND_ROBIN], got round_robin"});
  EXPECT_TRUE(inList("FIXED", "order").errors.empty());
  EXPECT_TRUE(StringInSlice({"FIXED"}, true)("fixed", "order").errors.empty());
  // A value of the wrong kind gets a message about its type and is not compared with the choices.
  EXPECT_EQ(inList(3, "order").errors,
            std::vector<std::string>{"expected type of order to be string"});

  // Both bounds are inclusive: 255 characters pass and 256 do not.
  auto len = StringLenBetween(0, 255);
  EXPECT_TRUE(len(std::string(255, 'x'), "description").errors.empty());
  EXPECT_EQ(
      len(std::string(256, 'x'), "description").errors,
      std::vector<std::string>{"expected length of description to be in the range (0 - 255), got " +
                               std::string(256, 'x')});
}

TEST(ValidateConfig, ReportsEachProblemAtItsPathAndSkipsUnknowns) {
  // The unknown description and the unknown state of host b must add no diagnostics, since their
  // final values may still turn out valid.
  Value config = PoolConfig({
      {"order", Str("round_robin")},
      {"description", Value::Unknown(Type::String())},
      {"ttl", Value::NumberValue(Number::Double(1.5))},
      {"rdata", RdataSet({Rdata("a", {{"state", Str("BROKEN")}}),
                          Rdata("b", {{"state", Value::Unknown(Type::String())}})})},
      {"probe",
       fixture::ProbeList({Obj(fixture::ProbeSchema(), {}), Obj(fixture::ProbeSchema(), {})})},
  });
  Diagnostics diags = ValidateConfig(PoolSchema(), config);
  // The diagnostics come in the order of the attribute names, order, rdata, ttl, although ttl is
  // listed before rdata above.
  ASSERT_EQ(diags.size(), 3u);
  EXPECT_EQ(diags[0].summary,
            "expected order to be one of [ROUND_ROBIN FIXED RANDOM], got round_robin");
  EXPECT_EQ(diags[0].attribute, Path::Root("order"));
  // The key in the message holds the set element's code, but the path stops at rdata because a set
  // element has no index.
  EXPECT_EQ(diags[1].summary,
            "expected rdata.3904355907.state to be one of [NORMAL INACTIVE], got BROKEN");
  EXPECT_EQ(diags[1].attribute, Path::Root("rdata"));
  // 1.5 is a number but not an integer, so it counts as a wrong type.
  EXPECT_EQ(diags[2].summary, "Incorrect attribute value type");
  EXPECT_EQ(diags[2].attribute, Path::Root("ttl"));
}

TEST(ValidateConfig, IntegersMustFitSixtyFourBits) {
  auto check = [](const char* text) {
    // The number is parsed from text so that its digits stay exact; a double could not tell
    // 9223372036854775807 from 9223372036854775808.
    Value config = PoolConfig({{"max", Value::NumberValue(Number::FromDecimal(text).value())}});
    return ValidateConfig(PoolSchema(), config);
  };
  // The lowest 64-bit integer is accepted, and the first number above the highest one is refused.
  EXPECT_TRUE(check("-9223372036854775808").empty());
  Diagnostics diags = check("9223372036854775808");
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0].detail,
            "Inappropriate value for attribute \"max\": the number does not fit a 64-bit integer.");
  EXPECT_EQ(diags[0].attribute, Path::Root("max"));
}

TEST(ValidateConfig, ValidatesInsideListBlocksWithTheIndexInThePath) {
  SchemaMap inner = {
      {"mode",
       {.type = ValueType::kString, .optional = true, .validate = StringInSlice({"A"}, false)}}};
  SchemaMap outer = {
      {"block",
       {.type = ValueType::kList, .optional = true, .elem = ElemOf(Resource{.schema = inner})}}};
  // Also supplies the element type of the list below, where it is the second element and so has
  // index 1.
  Value element = Value::Object({{"mode", Str("B")}});
  Value config = Value::Object(
      {{"block", Value::List(element.type(), {Value::Object({{"mode", Str("A")}}), element})}});
  Diagnostics diags = ValidateConfig(outer, config);
  ASSERT_EQ(diags.size(), 1u);
  // Unlike in a set, the position appears both in the key and in the path, down to the attribute
  // inside the block.
  EXPECT_EQ(diags[0].summary, "expected block.1.mode to be one of [A], got B");
  EXPECT_EQ(diags[0].attribute, Path::Root("block").Index(1).Attr("mode"));
}

TEST(ValidateConfig, WarningsAndPlainFunctionValidators) {
  SchemaMap s = {{"name",
                  {.type = ValueType::kString,
                   .optional = true,
                   .validate = [](const Datum& v, const std::string& k) {
                     // The first list holds warnings and the second errors. One call may return
                     // both, and the warnings come out first.
                     return Validation{{k + " is old"}, {"'" + v.AsString() + "' is bad"}};
                   }}}};
  Diagnostics diags = ValidateConfig(s, Value::Object({{"name", Str("x")}}));
  ASSERT_EQ(diags.size(), 2u);
  EXPECT_EQ(diags[0].severity, Severity::kWarning);
  EXPECT_EQ(diags[0].summary, "name is old");
  EXPECT_EQ(diags[1].severity, Severity::kError);
  EXPECT_EQ(diags[1].summary, "'x' is bad");
}

TEST(ResolveProviderConfig, EnvironmentDefaultsAndMissingRequired) {
  SchemaMap s = {
      {"username", {.type = ValueType::kString, .required = true, .env_default = "FWTEST_USER"}},
      {"baseurl",
       {.type = ValueType::kString,
        .optional = true,
        .default_value = "https://api.example/",
        .env_default = "FWTEST_URL"}},
      {"retries", {.type = ValueType::kInt, .optional = true, .env_default = "FWTEST_RETRIES"}},
  };
  // A null stands for an argument that was not given, and this value is used again with other
  // environments below.
  Value empty = Value::Object({{"username", Value::Null(Type::String())},
                               {"baseurl", Value::Null(Type::String())},
                               {"retries", Value::Null(Type::Number())}});
  unsetenv("FWTEST_USER");
  // An empty variable counts as unset, so baseurl falls back to its default value.
  setenv("FWTEST_URL", "", 1);
  unsetenv("FWTEST_RETRIES");
  auto r = ResolveProviderConfig(s, empty, false);
  // Only username is reported; retries has no value either but is optional. The other arguments
  // are still resolved, as the check of baseurl shows.
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_EQ(r.diagnostics[0].summary, "Missing required argument");
  EXPECT_EQ(r.diagnostics[0].detail,
            "The argument \"username\" is required, but no definition was found. Set it in the "
            "configuration, or set the environment variable FWTEST_USER.");
  EXPECT_EQ(r.diagnostics[0].attribute, Path::Root("username"));
  EXPECT_EQ(*r.config.Attribute("baseurl"), Str("https://api.example/"));

  setenv("FWTEST_USER", "alice", 1);
  // With a non-empty variable the environment wins over the default value.
  setenv("FWTEST_URL", "http://127.0.0.1:1/", 1);
  setenv("FWTEST_RETRIES", "3", 1);
  r = ResolveProviderConfig(s, empty, false);
  EXPECT_TRUE(r.diagnostics.empty());
  EXPECT_EQ(*r.config.Attribute("username"), Str("alice"));
  EXPECT_EQ(*r.config.Attribute("baseurl"), Str("http://127.0.0.1:1/"));
  // The text "3" from the environment is converted to the number that the schema asks for.
  EXPECT_EQ(*r.config.Attribute("retries"), Int(3));

  // The variables set above are still in place, so "bob" and the configured address show that the
  // configuration wins over the environment.
  Value configured = Value::Object({{"username", Str("bob")},
                                    {"baseurl", Str("https://mine/")},
                                    {"retries", Value::Unknown(Type::Number())}});
  // The last argument tells whether unknown values are accepted. With true the unknown retries
  // passes; with false it is an error at that attribute.
  r = ResolveProviderConfig(s, configured, true);
  EXPECT_TRUE(r.diagnostics.empty());
  EXPECT_EQ(*r.config.Attribute("username"), Str("bob"));
  EXPECT_EQ(*r.config.Attribute("baseurl"), Str("https://mine/"));
  r = ResolveProviderConfig(s, configured, false);
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_EQ(r.diagnostics[0].attribute, Path::Root("retries"));

  // Text that is no integer is reported and not ignored, even for an optional argument.
  setenv("FWTEST_RETRIES", "three", 1);
  r = ResolveProviderConfig(s, empty, false);
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_EQ(r.diagnostics[0].summary, "Invalid default value");
  // The environment belongs to the process, so the variables are removed before other tests run.
  unsetenv("FWTEST_USER");
  unsetenv("FWTEST_URL");
  unsetenv("FWTEST_RETRIES");
}

}  // namespace
}  // namespace schema
