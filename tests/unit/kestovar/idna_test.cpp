/*
 * Checks the conversion of domain names between Unicode and ASCII form. One table holds pairs that
 * must turn into each other exactly, a second holds spellings that are mapped first and so are
 * checked towards ASCII only, and a third holds names that both directions must refuse. A last
 * test gives malformed text straight to the Punycode decoder.
 */
#include "kestovar/functions/idna.h"

#include <gtest/gtest.h>

#include "kestovar/functions/punycode.h"

namespace kestovar::functions {
namespace {

struct Case {
  std::string unicode, ascii;
};

// The Unicode side must already be in mapped form, lower case with ASCII full stops, because each
// row is compared in both directions. A trailing dot survives, and plain ASCII names, "_", "*" and
// the lone "." pass unchanged.
const std::vector<Case> kPairs = {
    {"bücher.example", "xn--bcher-kva.example"},
    {"münchen.de.", "xn--mnchen-3ya.de."},
    {"пример.испытание", "xn--e1afmkfd.xn--80akhbyknj4f"},
    {"中国", "xn--fiqs8s"},
    {"テスト", "xn--zckzah"},
    {"www.example.com", "www.example.com"},
    {"_dmarc.example.com", "_dmarc.example.com"},
    {"*.example.com", "*.example.com"},
    {".", "."},
};

TEST(IdnaFunctions, ConvertsBothWays) {
  for (const auto& c : kPairs) {
    auto ascii = IdnaToASCII(c.unicode);
    ASSERT_TRUE(ascii.ok()) << c.unicode << ": " << ascii.error().message();
    EXPECT_EQ(*ascii, c.ascii);
    auto unicode = IdnaToUnicode(c.ascii);
    ASSERT_TRUE(unicode.ok()) << c.ascii << ": " << unicode.error().message();
    EXPECT_EQ(*unicode, c.unicode);
  }
}

TEST(IdnaFunctions, MapsCaseAndFullStops) {
  // These rows cannot join kPairs: "BÜCHER.Example" becomes "xn--bcher-kva.example", which
  // converts back to "bücher.example", not to the input.
  for (const auto& c : std::vector<Case>{
           {"BÜCHER.Example", "xn--bcher-kva.example"},
           {"WWW。example．com｡", "www.example.com."},
           {"XN--BCHER-KVA.example", "xn--bcher-kva.example"},
           {"ПРИМЕР", "xn--e1afmkfd"},
       }) {
    auto ascii = IdnaToASCII(c.unicode);
    ASSERT_TRUE(ascii.ok()) << c.unicode << ": " << ascii.error().message();
    EXPECT_EQ(*ascii, c.ascii) << c.unicode;
  }
}

TEST(IdnaFunctions, RefusesInvalidLabelsAndLengths) {
  struct Refusal {
    std::string name, error;
  };
  const std::string label63(63, 'a');
  std::string long_name;
  // Four labels of 63 bytes, each with its dot, make 256 bytes. No label is too long by itself, so
  // the refusal must come from the total.
  for (int i = 0; i < 4; ++i) long_name += label63 + ".";
  // The split literals end a hex escape before a letter that is also a hex digit; unsplit, "\x8db"
  // would be read as one escape.
  for (const auto& c : std::vector<Refusal>{
           {"", "the name is empty"},
           {"a..b", "empty label"},
           {".a", "empty label"},
           {std::string(64, 'a'), "64 bytes long in ASCII form, more than 63"},
           {std::string(60, 'a') + "ü", "more than 63"},
           {long_name + "a", "more than 253"},
           {"-abc.example", "starts or ends with \"-\""},
           {"abc-.example", "starts or ends with \"-\""},
           {"ab--c.example", "third and fourth place"},
           {"xn--zz-.example", "not the ASCII form"},
           {"xn--abc.example", "U+0082 is a control"},
           {"xn--bcher-kva9.example", "ends inside a number"},
           {"xn--.example", "not the ASCII form"},
           {"xn--Bcher-kva\xc3\xbc", "not ASCII after"},
           {"a b.example", "U+0020 is not a letter"},
           {"a@b", "U+0040"},
           {"a\xe2\x80\x8d"
            "b",
            "U+200D is a joiner"},
           {"\xcc\x81"
            "a",
            "starts with a combining mark"},
           {"\xee\x80\x80", "private-use"},
           {"\xff", "not valid UTF-8"},
           {"\xc0\xaf", "not valid UTF-8"},
           {"\xed\xa0\x80", "not valid UTF-8"},
       }) {
    // Both directions must give the same reason, even for 60 letters and "ü", where it is the
    // ASCII form that grows past 63.
    for (bool to_ascii : {true, false}) {
      auto r = to_ascii ? IdnaToASCII(c.name) : IdnaToUnicode(c.name);
      ASSERT_FALSE(r.ok()) << c.name << " gave " << *r;
      EXPECT_NE(r.error().message().find(c.error), std::string::npos)
          << c.name << ": " << r.error().message();
    }
  }
}

TEST(Punycode, RefusesMalformedText) {
  for (const char* text : {"abc-!", "999999999999", "a-\xc3\xbc", "zzzzzzzzzzzzzzzzzzzzz"}) {
    EXPECT_FALSE(PunycodeDecode(text).ok()) << text;
  }
}

}  // namespace
}  // namespace kestovar::functions
