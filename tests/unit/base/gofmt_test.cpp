/*
 * Pins string quoting to the results of Go's strconv.Quote, from plain text through control
 * characters to invalid UTF-8.
 */
#include "base/gofmt.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(GoQuoteTest, StrconvQuote) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The explicit length 3 keeps the leading NUL, which would otherwise end the string. Printable
  // UTF-8 passes through, while bytes forming no valid sequence are escaped singly.
  const Case cases[] = {
      {"", R"("")"},
      {"404 Not Found", R"("404 Not Found")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x00\x1f\x7f", 3), R"("\x00\x1f\x7f")"},
      {"h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\"h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"\xC2\xA0\xC2\x85\xE2\x80\xA8\xEF\xBB\xBF", R"("\u00a0\u0085\u2028\ufeff")"},
      {"\xF3\xB0\x80\x80", R"("\U000f0000")"},
      {"\xff\xC3(\xE2\x82", R"("\xff\xc3(\xe2\x82")"},
      {"\xC0\xAF\xED\xA0\x80", R"("\xc0\xaf\xed\xa0\x80")"},
  };
  for (const auto& c : cases) EXPECT_EQ(GoQuote(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace base
