/*
 * Pins down which texts Masked replaces with REDACTED: encoded forms, overlapping secrets, short
 * texts and evicted ones. Nothing here removes a secret, so the tests use distinct texts to keep
 * out of each other's way.
 */
#include "base/secrets.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

TEST(SecretsTest, ControlAndAstralCharactersAreMaskedInTheirEscapedForms) {
  AddSecret("tab\there\xF0\x9F\x98\x80");  // a tab and U+1F600
  // Every row is the same secret in another encoding. Each further JSON quoting doubles the
  // backslashes before the "t" of the tab: one, then two, then four.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"raw", "tab\there\xF0\x9F\x98\x80"},
      {"percent", "tab%09here%F0%9F%98%80"},
      {"JSON", "tab\\there\xF0\x9F\x98\x80"},
      {"JSON surrogates", "tab\\there\\ud83d\\ude00"},
      {"JSON surrogates, upper-case hex", "tab\\there\\uD83D\\uDE00"},
      {"JSON quoted again", "tab\\\\there\\\\ud83d\\\\ude00"},
      {"JSON quoted twice", "tab\\\\\\\\there\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Masked("<" + c.text + ">"), "<REDACTED>") << c.name;
  }
}

TEST(SecretsTest, ASecretInsideALongerOneLeavesNothingOfIt) {
  AddSecret("inner-7731");
  AddSecret("inner-7731-outer");
  // Replacing the shorter secret first would leave "-outer" behind.
  EXPECT_EQ(Masked("a inner-7731-outer b inner-7731"), "a REDACTED b REDACTED");
}

TEST(SecretsTest, ShortTextsAreNotSecrets) {
  AddSecret("abc");
  AddSecret("");
  EXPECT_EQ(Masked("abc abcd"), "abc abcd");
}

TEST(SecretsTest, OnlyTheMostRecent256AreKept) {
  AddSecret("oldest-secret-0");
  // These make 257 secrets in all, one over the limit, so just the first is forgotten.
  for (int i = 1; i <= 256; ++i) AddSecret("later-secret-" + std::to_string(i));
  EXPECT_EQ(Masked("oldest-secret-0 later-secret-1 later-secret-256"),
            "oldest-secret-0 REDACTED REDACTED");
}

TEST(SecretsTest, AMaskAppliesTheSecretsOfItsTime) {
  AddSecret("masked-by-both-4410");
  // The mask keeps the secrets known at this point; a mask made later also covers the second one.
  const SecretMask mask;
  AddSecret("added-after-the-mask-4410");
  const std::string text = "a masked-by-both-4410 b added-after-the-mask-4410";
  EXPECT_EQ(mask.Apply(text), "a REDACTED b added-after-the-mask-4410");
  EXPECT_EQ(SecretMask().Apply(text), Masked(text));
  EXPECT_EQ(mask.Apply("nothing secret here"), std::nullopt);
}

}  // namespace
}  // namespace base
