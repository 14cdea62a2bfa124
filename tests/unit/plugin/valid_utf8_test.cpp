/*
 * Checks that ValidUTF8 replaces malformed bytes one by one, and that diagnostics built from such
 * text can be serialised and parsed again.
 */
#include "plugin/wire/valid_utf8.h"

#include <gtest/gtest.h>

#include "plugin/convert.h"

namespace plugin {
namespace {

TEST(ValidUTF8, ReplacesEveryByteOutsideAWellFormedSequence) {
  struct Case {
    std::string in;
    std::string out;
  };
  // U+FFFD encoded in UTF-8. Each bad byte yields one, so the overlong two-byte form gives two and
  // the surrogate three.
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80",
       "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC0\xAF", r + r},                  // overlong "/"
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"end\xE2\x82", "end" + r + r},       // cut short
      {std::string("nul\0ok", 6), std::string("nul\0ok", 6)},
  };
  for (const auto& c : cases) EXPECT_EQ(wire::ValidUTF8(c.in), c.out) << c.in;
}

TEST(ValidUTF8, DiagnosticsKeepTheirTextAndBecomeSerialisable) {
  schema::Diagnostics diags = {schema::ErrorDiagnostic(
      "create failed: GET https://h/v1/zones/z/rrsets: 200 OK: reading the answer: \xFF\xFE",
      "body \"\xC3\x28\"", schema::Path::Root("rdata").Key("\xFF"))};
  google::protobuf::RepeatedPtrField<tfplugin5::Diagnostic> out;
  AppendDiagnostics(diags, &out);
  ASSERT_EQ(out.size(), 1);
  EXPECT_EQ(out[0].summary(),
            "create failed: GET https://h/v1/zones/z/rrsets: 200 OK: reading the answer: "
            "\xEF\xBF\xBD\xEF\xBF\xBD");
  // C3 announces a two-byte sequence, but 28 is no continuation byte. Only C3 is replaced, and the
  // "(" survives as a character of its own.
  EXPECT_EQ(out[0].detail(), "body \"\xEF\xBF\xBD(\"");
  // Step 0 is the attribute "rdata"; step 1 is the map key, which has to be cleaned as well.
  EXPECT_EQ(out[0].attribute().steps(1).element_key_string(), "\xEF\xBF\xBD");
  tfplugin5::ApplyResourceChange::Response response;
  *response.mutable_diagnostics() = out;
  std::string bytes;
  ASSERT_TRUE(response.SerializeToString(&bytes));
  tfplugin5::ApplyResourceChange::Response parsed;
  // Parsing the bytes back shows that the repaired text survives the whole trip, not just the
  // writing.
  ASSERT_TRUE(parsed.ParseFromString(bytes));
  EXPECT_EQ(parsed.diagnostics(0).summary(), out[0].summary());
}

}  // namespace
}  // namespace plugin
