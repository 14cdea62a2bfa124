/*
 * Checks the time type used in the records: parsing and writing RFC 3339 text, conversion from
 * Unix seconds, the limits of both and the two kinds of equality. A time holds an instant with
 * nanoseconds and also the offset it was written with. Many cases therefore check that the offset
 * survives, while comparisons by instant ignore it.
 */
#include <gtest/gtest.h>

#include "ksvrsdk/alert/alert.h"
#include "ksvrsdk/time_value.h"

namespace ksvrsdk {
namespace {

TEST(TimeTest, ParseAndFormat) {
  struct Case {
    std::string text;
    // Seconds of the instant in UTC; `offset` is in seconds east of UTC. So 15:05:00+01:00 and
    // 14:05:00Z share one value here and differ in `offset`.
    int64_t unix;
    int32_t nanos;
    int32_t offset;
    std::string written;  // empty: as read
  };
  // The written form is normalized: trailing zeros of the fraction go, digits after the ninth are
  // cut and not rounded, lower-case t and z become capitals, and -00:00 becomes Z. An offset of
  // -05:30 is -(5 * 3600 + 30 * 60) = -19800. Before 1970 the nanoseconds still count forward, so
  // a nanosecond before the epoch is second -1 plus 999999999.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0, 0, 0, ""},
      {"2026-12-21T14:05:00Z", 1797861900, 0, 0, ""},
      {"2026-12-21T14:05:00.000Z", 1797861900, 0, 0, "2026-12-21T14:05:00Z"},
      {"2026-12-21T14:05:00.500Z", 1797861900, 500000000, 0, "2026-12-21T14:05:00.5Z"},
      {"2026-12-21T14:05:00.000000001Z", 1797861900, 1, 0, ""},
      {"2026-12-21T14:05:00.1234567891Z", 1797861900, 123456789, 0,
       "2026-12-21T14:05:00.123456789Z"},
      {"2026-12-21T15:05:00+01:00", 1797861900, 0, 3600, ""},
      {"2026-12-21T08:35:00.25-05:30", 1797861900, 250000000, -19800, ""},
      {"2026-12-21T14:05:00-00:00", 1797861900, 0, 0, "2026-12-21T14:05:00Z"},
      {"2026-12-21t14:05:00z", 1797861900, 0, 0, "2026-12-21T14:05:00Z"},
      {"0001-01-01T00:00:00Z", -62135596800, 0, 0, ""},
      {"1969-12-31T23:59:59.999999999Z", -1, 999999999, 0, ""},
      {"2024-02-29T23:59:59+23:59", 1709251199 - 86340, 0, 86340, ""},
      {"0000-01-01T00:00:00+01:00", -62167219200 - 3600, 0, 3600, ""},
      {"9999-12-31T23:59:59Z", 253402300799, 0, 0, ""},
  };
  for (const auto& c : cases) {
    auto t = Time::Parse(c.text);
    ASSERT_TRUE(t.ok()) << c.text << ": " << t.error().message();
    EXPECT_EQ(t->Unix(), c.unix) << c.text;
    EXPECT_EQ(t->Nanosecond(), c.nanos) << c.text;
    EXPECT_EQ(t->Offset(), c.offset) << c.text;
    EXPECT_EQ(t->Format(), c.written.empty() ? c.text : c.written) << c.text;
    // Builds the same time from its numbers. The comparison with == includes the offset, so both
    // ways must agree on it.
    auto again = Time::FromUnix(c.unix, c.nanos, c.offset);
    ASSERT_TRUE(again.ok()) << c.text << ": " << again.error().message();
    EXPECT_EQ(*again, *t) << c.text;
  }
}

TEST(TimeTest, RejectsWhatIsNotRFC3339) {
  struct Case {
    std::string text;
    std::string reason;
  };
  // The reason belongs to the first part that does not fit. Leap years follow the full rule, so 29
  // February is refused in 1900 as well as in 2025, and a leap second of 60 is out of range.
  const Case cases[] = {
      {"", "expected a date"},
      {"2026-12-21", "expected a time"},
      {"2026-12-21 14:05:00Z", "expected a time"},
      {"2026-12-21T14:05Z", "expected a time"},
      {"2026-12-21T14:05:00", "expected Z or an offset"},
      {"2026-12-21T14:05:00+0100", "expected Z or an offset"},
      {"2026-12-21T14:05:00.Z", "expected digits after the decimal point"},
      {"2026-12-21T14:05:00Zx", "extra text"},
      {"2026-13-01T00:00:00Z", "month out of range"},
      {"2026-00-01T00:00:00Z", "month out of range"},
      {"2025-02-29T00:00:00Z", "day out of range"},
      {"1900-02-29T00:00:00Z", "day out of range"},
      {"2026-04-31T00:00:00Z", "day out of range"},
      {"2026-12-21T24:00:00Z", "time out of range"},
      {"2026-12-21T23:60:00Z", "time out of range"},
      {"2026-12-21T23:59:60Z", "time out of range"},
      {"2026-12-21T14:05:00+24:00", "offset out of range"},
      {"+2026-12-21T14:05:00Z", "expected a date"},
  };
  for (const auto& c : cases) {
    auto t = Time::Parse(c.text);
    ASSERT_FALSE(t.ok()) << c.text;
    EXPECT_NE(t.error().message().find(c.reason), std::string::npos) << t.error().message();
    // The rejected text must appear in quotes, which for the empty string means a bare pair of
    // quotes.
    EXPECT_NE(t.error().message().find("\"" + c.text + "\""), std::string::npos)
        << t.error().message();
  }
  // Control characters are escaped in the message, so it stays on one line.
  EXPECT_EQ(Time::Parse("x\n").error().message(),
            "parsing time \"x\\n\" as RFC 3339: expected a date YYYY-MM-DD");
}

TEST(TimeTest, UnsetAndOutOfRange) {
  const Time unset;
  EXPECT_TRUE(unset.IsZero());
  EXPECT_EQ(unset.Format(), "0001-01-01T00:00:00Z");
  // Unset means the start of year 1, not Unix second 0, which is a valid time in 1970.
  EXPECT_FALSE(Time::FromUnix(0)->IsZero());
  // One o'clock at +01:00 is midnight UTC, so the instant decides and the offset does not matter.
  EXPECT_TRUE(Time::Parse("0001-01-01T01:00:00+01:00")->IsZero());

  EXPECT_FALSE(Time::FromUnix(0, -1).ok());
  EXPECT_FALSE(Time::FromUnix(0, 1000000000).ok());
  EXPECT_FALSE(Time::FromUnix(0, 0, 86400).ok());
  // One second after the end of year 9999. The year is judged in local time: an offset of +1
  // pushes the last valid second out of range, and -1 brings this one back in.
  EXPECT_FALSE(Time::FromUnix(253402300800).ok());
  EXPECT_FALSE(Time::FromUnix(253402300799, 0, 1).ok());
  EXPECT_TRUE(Time::FromUnix(253402300800, 0, -1).ok());
  // One second before year 0 begins.
  EXPECT_FALSE(Time::FromUnix(-62167219201).ok());
  // The extreme values must be refused without overflow when the offset is added, here with a
  // negative offset on the smallest one.
  EXPECT_FALSE(Time::FromUnix(INT64_MAX).ok());
  EXPECT_FALSE(Time::FromUnix(INT64_MIN, 0, -86340).ok());

  const Time now = Time::Now();
  // The current time must survive writing and reading down to the nanosecond.
  EXPECT_EQ(Time::Parse(now.Format())->Unix(), now.Unix());
  EXPECT_EQ(Time::Parse(now.Format())->Nanosecond(), now.Nanosecond());
}

TEST(TimeTest, EqualMeansTheSameInstant) {
  const Time utc = *Time::Parse("2026-12-21T14:05:00.5Z");
  const Time east = *Time::Parse("2026-12-21T16:05:00.5+02:00");
  const Time later = *Time::Parse("2026-12-21T14:05:00.500000001Z");
  EXPECT_TRUE(utc.Equal(east));
  // Equal compares the instant, whereas == also compares the offset, so 14:05Z and 16:05+02:00 are
  // Equal but not ==.
  EXPECT_FALSE(utc == east);
  EXPECT_FALSE(utc.Equal(later));

  ProbeAlertDataDTO a{"pool1.zone1.", "HTTP", "FAIL", utc, true, "pool1", "ACTIVE"};
  ProbeAlertDataDTO b = a;
  b.AlertDate = east;
  // The alert compares its date by instant too, so a different offset alone does not make two
  // alerts differ.
  EXPECT_TRUE(a.Equal(b));
  b.AlertDate = later;
  EXPECT_FALSE(a.Equal(b));
  // Resets b before each change, so that a single field is responsible for the difference.
  b = a;
  b.FailoverOccured = false;
  EXPECT_FALSE(a.Equal(b));
  b = a;
  b.Status = "CLEARED";
  EXPECT_FALSE(a.Equal(b));
}

}  // namespace
}  // namespace ksvrsdk
