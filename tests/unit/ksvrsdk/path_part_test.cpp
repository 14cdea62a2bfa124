/*
 * Checks that names and paths which would make a request address something else are refused before
 * anything is sent. The first tests call the two validators directly, one for a single path part
 * and one for a whole relative path; the fixture test then goes through the client and looks at
 * the transport for requests. The last test shows that parsing a base URL leaves its dot segments
 * alone.
 */
#include <gtest/gtest.h>

#include "fake_service.h"

namespace ksvrsdk {
namespace {

using testing::Answer;

TEST(PathPartTest, RefusesWhatWouldChangeTheAddressedPath) {
  struct Case {
    std::string value;
    std::string error;  // empty: accepted
  };
  // Dots are refused just when they are the whole value, so "a..b", "..." and "zone1." pass, as do
  // the empty string and the percent-encoded "%2e%2e". A value such as
  // "../../../other.zone./rrsets/A/www" fails because of its slash, not its dots. Control
  // characters include 0x7f and are shown escaped in the message. The value with a NUL needs the
  // explicit length 3, or the string would end after "a".
  const Case cases[] = {
      {"app", ""},
      {"", ""},
      {"*.app", ""},
      {"a..b", ""},
      {"...", ""},
      {"zone1.", ""},
      {"%2e%2e", ""},
      {".", R"(invalid name ".": a request path part may not be "." or "..")"},
      {"..", R"(invalid name "..": a request path part may not be "." or "..")"},
      {"../../../other.zone./rrsets/A/www",
       R"(invalid name "../../../other.zone./rrsets/A/www": a request path part may not hold "/")"},
      {"a?offset=5", R"(invalid name "a?offset=5": a request path part may not hold "?")"},
      {"a#b", R"(invalid name "a#b": a request path part may not hold "#")"},
      {"a\nb", R"(invalid name "a\nb": a request path part may not hold control characters)"},
      {std::string("a\0b", 3),
       R"(invalid name "a\x00b": a request path part may not hold control characters)"},
      {"a\x7f", R"(invalid name "a\x7f": a request path part may not hold control characters)"},
  };
  for (const auto& c : cases) {
    const base::Status status = ValidatePathPart("name", c.value);
    EXPECT_EQ(status.ok() ? "" : status.error().message(), c.error) << c.value;
  }
}

// Here slashes separate segments, and each segment is judged on its own: "a..b" and an empty
// segment pass, while "." or ".." is refused at the start, middle or end. Line breaks are refused
// too.
TEST(PathPartTest, RelativePathsWithDotSegmentsAreRefused) {
  for (const char* path : {"zones/zone1./rrsets", "zones//rrsets", "tasks/a..b/result", ""}) {
    EXPECT_TRUE(ValidateRelativePath(path).ok()) << path;
  }
  for (const char* path :
       {"zones/../x", "zones/./rrsets", "..", "zones/z/..", "./tasks", "zones/z\r\n/rrsets"}) {
    EXPECT_FALSE(ValidateRelativePath(path).ok()) << path;
  }
}

class PathRefusalTest : public testing::FakeServiceTest {};

TEST_F(PathRefusalTest, NothingIsSentForARefusedKeyOrPath) {
  Start([](const HTTPRequest&) { return Answer(200, "{}"); });
  const RRSet rrset{"x", "A", 300, std::vector<std::string>{"1.1.1.1"}, nullptr};
  struct Case {
    RRSetKey key;
    std::string error;
  };
  const Case cases[] = {
      {{"zone1.", "A", "../../../other.zone./rrsets/A/www"},
       R"(invalid owner name "../../../other.zone./rrsets/A/www": a request path part may not hold "/")"},
      {{"..", "A", "www"}, R"(invalid zone "..": a request path part may not be "." or "..")"},
      {{"zone1.", ".", "www"},
       R"(invalid record type ".": a request path part may not be "." or "..")"},
      {{"zone1.", "A", "w?x"}, R"(invalid owner name "w?x": a request path part may not hold "?")"},
  };
  for (const auto& c : cases) {
    // Puts all five calls through the same checks. SelectWithOffset already yields an outcome;
    // Select gives a listing, so its status is wrapped together with a null response.
    for (const Outcome& outcome :
         {client_->RRSets.Create(c.key, rrset), client_->RRSets.Update(c.key, rrset),
          client_->RRSets.Delete(c.key), client_->RRSets.SelectWithOffset(c.key, 0).outcome,
          Outcome{nullptr, client_->RRSets.Select(c.key).status}}) {
      ASSERT_FALSE(outcome.ok()) << c.error;
      EXPECT_EQ(outcome.error().message(), c.error);
      // A refused key must be reported as not sent, so that callers know the service has changed
      // nothing.
      EXPECT_EQ(DeliveryOf(outcome.error()), Delivery::kNotSent);
      EXPECT_EQ(outcome.response, nullptr);
    }
  }
  // A path handed to Get directly has no key to validate, so the dot segments are found in the
  // path itself, and the message names the method and the full URL.
  const Outcome raw = client_->Get("zones/zone1./rrsets/A/../../x", ResultTarget::None());
  ASSERT_FALSE(raw.ok());
  EXPECT_EQ(raw.error().message(),
            "GET https://api.test/v1/zones/zone1./rrsets/A/../../x: request path "
            "\"zones/zone1./rrsets/A/../../x\" holds a dot segment");
  EXPECT_FALSE(OutcomeUnknown(raw.error()));
  // Looks at every request the transport saw, after all the refused keys and the raw path.
  EXPECT_TRUE(transport_->requests().empty());
}

// The path comes back exactly as written, without "/a/../b/./" being shortened to "/b/".
TEST(PathPartTest, BaseURLKeepsItsDotSegments) {
  auto url = URL::Parse("https://h/a/../b/./");
  ASSERT_TRUE(url.ok()) << url.error().message();
  EXPECT_EQ(url->Path, "/a/../b/./");
}

}  // namespace
}  // namespace ksvrsdk
