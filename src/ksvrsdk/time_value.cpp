/*
 * Reads and writes RFC 3339 text and converts between calendar dates and seconds since 1970 with
 * integer arithmetic. A Time holds UTC seconds, nanoseconds and an offset: Parse subtracts the
 * offset from the local time it read, and Format adds it back. Parse and FromUnix both keep the
 * local year within 0000 to 9999, which the four-digit year in Format relies on.
 */
#include "ksvrsdk/time_value.h"

#include <chrono>

#include <fmt/format.h>

#include "base/gofmt.h"
#include "ksvrsdk/json_codec.h"

namespace ksvrsdk {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
// 86340 seconds, or 23:59, the largest offset that Parse accepts too.
constexpr int32_t kMaxOffset = 23 * 3600 + 59 * 60;
constexpr int32_t kNanosPerSecond = 1000000000;

struct CivilDate {
  int64_t year;
  int month;
  int day;
};

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(CivilDate date) {
  // Years are counted from March, so January and February belong to the year before. The leap day
  // then comes last and does not shift the months.
  const int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  // Division truncates toward zero, so negative years are moved down first to round toward the
  // earlier era. January of year 0 has y = -1, which gives era -1 and year_of_era 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t year_of_era = y - era * 400;
  const int64_t month_index = date.month > 2 ? date.month - 3 : date.month + 9;
  // The fraction yields the days before a month counted from March: April has index 1, and (153 +
  // 2) / 5 = 31, the length of March.
  const int64_t day_of_year = (153 * month_index + 2) / 5 + date.day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 400 years have 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01. For
  // 1970-01-01 the era is 4 and day_of_era 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

CivilDate civilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  // Takes out the leap days passed so far before dividing by 365. The last term matters only on
  // the final day of an era: 146096 gives 145999 / 365 = 399, where 146000 would give 400.
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Inverts the month formula of daysFromCivil: day 306 gives 1532 / 153 = 10, which is January.
  const int64_t month_index = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
  const int month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool isLeap(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int daysInMonth(int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month indexes the table, so it must already be within 1 to 12.
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// Rounds down, not toward zero: -1 second over 86400 gives day -1, so instants before 1970 get the
// right date and a time of day that is not negative.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Reads RFC 3339 text left to right; each step names what it expected when it fails.
class Rfc3339Reader {
 public:
  explicit Rfc3339Reader(std::string_view text) : text_(text) {}

  // Needs exactly `count` digits and leaves `out` untouched when one is missing.
  bool Digits(int count, int64_t* out) {
    int64_t value = 0;
    for (int i = 0; i < count; ++i, ++pos_) {
      if (pos_ >= text_.size() || text_[pos_] < '0' || text_[pos_] > '9') return false;
      value = value * 10 + (text_[pos_] - '0');
    }
    *out = value;
    return true;
  }
  // Accepts either character and moves on only when one matches; a `b` of '\0' means there is no
  // alternative.
  bool Char(char a, char b = '\0') {
    if (pos_ >= text_.size() || (text_[pos_] != a && (b == '\0' || text_[pos_] != b))) {
      return false;
    }
    ++pos_;
    return true;
  }
  bool Peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  // The digits of a fraction as nanoseconds; at least one digit, those after the ninth dropped.
  bool Fraction(int32_t* nanos) {
    int64_t value = 0;
    int digits = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      // Later digits are consumed but not added, which keeps the value below a second's worth of
      // nanoseconds and within int32_t.
      if (digits < 9) value = value * 10 + (text_[pos_] - '0');
      ++digits;
      ++pos_;
    }
    // Scales a short fraction up: ".5" reads 5 from one digit and is multiplied by ten eight
    // times, to 500000000.
    for (int i = digits; i < 9; ++i) value *= 10;
    *nanos = static_cast<int32_t>(value);
    return digits > 0;
  }
  bool AtEnd() const { return pos_ == text_.size(); }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

base::Error parseError(std::string_view text, std::string_view reason) {
  return base::Error(fmt::format("parsing time {} as RFC 3339: {}", base::GoQuote(text), reason));
}

}  // namespace

base::Result<Time> Time::Parse(std::string_view text) {
  Rfc3339Reader in(text);
  int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!in.Digits(4, &year) || !in.Char('-') || !in.Digits(2, &month) || !in.Char('-') ||
      !in.Digits(2, &day)) {
    return parseError(text, "expected a date YYYY-MM-DD");
  }
  if (!in.Char('T', 't') || !in.Digits(2, &hour) || !in.Char(':') || !in.Digits(2, &minute) ||
      !in.Char(':') || !in.Digits(2, &second)) {
    return parseError(text, "expected a time Thh:mm:ss after the date");
  }
  int32_t nanos = 0;
  if (in.Char('.') && !in.Fraction(&nanos)) {
    return parseError(text, "expected digits after the decimal point");
  }
  int64_t offset = 0;
  if (!in.Char('Z', 'z')) {
    // Looked at before Char consumes the sign, since Char does not tell which of its two
    // characters matched.
    const bool west = in.Peek('-');
    int64_t offset_hours = 0, offset_minutes = 0;
    if (!in.Char('+', '-') || !in.Digits(2, &offset_hours) || !in.Char(':') ||
        !in.Digits(2, &offset_minutes)) {
      return parseError(text, "expected Z or an offset +hh:mm or -hh:mm");
    }
    if (offset_hours > 23 || offset_minutes > 59) return parseError(text, "offset out of range");
    offset = (offset_hours * 3600 + offset_minutes * 60) * (west ? -1 : 1);
  }
  if (!in.AtEnd()) return parseError(text, "extra text after the offset");
  // Ranges are checked once the whole text has the right shape. The month comes before the day
  // because daysInMonth depends on it.
  if (month < 1 || month > 12) return parseError(text, "month out of range");
  if (day < 1 || day > daysInMonth(year, static_cast<int>(month))) {
    return parseError(text, "day out of range");
  }
  // A leap second, written as second 60, is refused here.
  if (hour > 23 || minute > 59 || second > 59) return parseError(text, "time out of range");

  const int64_t local =
      daysFromCivil({year, static_cast<int>(month), static_cast<int>(day)}) * kSecondsPerDay +
      hour * 3600 + minute * 60 + second;
  Time t;
  // East of UTC the local clock is ahead, so 14:05 at +01:00 is stored as 13:05 UTC.
  t.unix_ = local - offset;
  t.nanos_ = nanos;
  t.offset_ = static_cast<int32_t>(offset);
  return t;
}

base::Result<Time> Time::FromUnix(int64_t unix_seconds, int32_t nanoseconds,
                                  int32_t offset_seconds) {
  if (nanoseconds < 0 || nanoseconds >= kNanosPerSecond) {
    return base::Error(fmt::format("nanoseconds {} out of range [0, 999999999]", nanoseconds));
  }
  if (offset_seconds < -kMaxOffset || offset_seconds > kMaxOffset) {
    return base::Error(fmt::format("UTC offset of {} seconds is a day or more", offset_seconds));
  }
  // The first second of year 0000 and the first one after year 9999, compared with local time,
  // that is, with the offset added.
  static const int64_t kFirst = daysFromCivil({0, 1, 1}) * kSecondsPerDay;
  static const int64_t kEnd = daysFromCivil({10000, 1, 1}) * kSecondsPerDay;
  // Checked before adding the offset, so that the sum cannot overflow.
  if (unix_seconds < kFirst - kMaxOffset || unix_seconds >= kEnd + kMaxOffset ||
      unix_seconds + offset_seconds < kFirst || unix_seconds + offset_seconds >= kEnd) {
    return base::Error(
        fmt::format("time {}s after 1970 is outside the years 0000 to 9999", unix_seconds));
  }
  Time t;
  t.unix_ = unix_seconds;
  t.nanos_ = nanoseconds;
  t.offset_ = offset_seconds;
  return t;
}

Time Time::Now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // floor keeps the remainder from being negative even for a clock set before 1970, where a plain
  // cast would round toward zero.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  Time t;
  t.unix_ = seconds.count();
  t.nanos_ = static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds).count());
  return t;
}

std::string Time::Format() const {
  const int64_t local = unix_ + offset_;
  const int64_t days = floorDiv(local, kSecondsPerDay);
  // Lies within 0 to 86399 because the day was rounded down.
  const int64_t of_day = local - days * kSecondsPerDay;
  const CivilDate date = civilFromDays(days);
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", date.year, date.month,
                                date.day, of_day / 3600, of_day / 60 % 60, of_day % 60);
  if (nanos_ != 0) {
    std::string fraction = fmt::format("{:09}", nanos_);
    // Drops trailing zeros: "500000000" becomes "5". As nanos_ is not zero, some digit is left.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += "." + fraction;
  }
  if (offset_ == 0) return out + "Z";
  const int32_t magnitude = offset_ < 0 ? -offset_ : offset_;
  return out + fmt::format("{}{:02}:{:02}", offset_ < 0 ? '-' : '+', magnitude / 3600,
                           magnitude / 60 % 60);
}

bool Time::IsZero() const { return unix_ == kUnixOfYear1 && nanos_ == 0; }

base::Status ReadTime(const nlohmann::json& object, const char* record, const char* key,
                      Time* out) {
  // A value that is not an object counts as a missing field; reporting it is left to the caller.
  if (!object.is_object()) return base::Ok();
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return base::Ok();
  if (!it->is_string()) return FieldTypeError(*it, record, key, "time.Time");
  // Parsed into a separate value, so `out` keeps its content when the text is malformed.
  auto parsed = Time::Parse(it->get<std::string>());
  if (!parsed.ok()) {
    return base::Error(fmt::format("{}.{}: {}", record, key, parsed.error().message()));
  }
  *out = *parsed;
  return base::Ok();
}

}  // namespace ksvrsdk
