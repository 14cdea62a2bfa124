// Points in time as the service exchanges them: RFC 3339 date-time text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace ksvrsdk {

// An instant (seconds and nanoseconds) together with the UTC offset it is written in. Every value
// can be written: its date in its own offset lies in the years 0000 to 9999.
class Time {
 public:
  // The unset point in time, written as "0001-01-01T00:00:00Z".
  Time() = default;

  // Reads RFC 3339 date-time text ("2026-12-21T14:05:00Z", "…T14:05:00.5+01:00"); the offset is
  // kept. Digits of a fraction beyond the ninth are dropped.
  static base::Result<Time> Parse(std::string_view text);
  // The instant `unix_seconds` + `nanoseconds` after 1970-01-01T00:00:00Z, written in
  // `offset_seconds` east of UTC (less than a day either way).
  static base::Result<Time> FromUnix(int64_t unix_seconds, int32_t nanoseconds = 0,
                                     int32_t offset_seconds = 0);
  // The current instant, in UTC.
  static Time Now();

  // RFC 3339 text in the value's own offset ("Z" for UTC); the fraction of a second is written
  // only as far as it is not zero.
  std::string Format() const;

  int64_t Unix() const { return unix_; }
  int32_t Nanosecond() const { return nanos_; }
  int32_t Offset() const { return offset_; }
  bool IsZero() const;
  // The same instant, whatever the offsets the two are written in.
  bool Equal(const Time& other) const { return unix_ == other.unix_ && nanos_ == other.nanos_; }
  // The same instant written in the same offset.
  bool operator==(const Time&) const = default;

 private:
  static constexpr int64_t kUnixOfYear1 = -62135596800;

  int64_t unix_ = kUnixOfYear1;
  int32_t nanos_ = 0;
  int32_t offset_ = 0;
};

// Field reader for FromJSON functions, like those of json_codec.h: absent or null leaves `out`
// unchanged; anything but RFC 3339 text is an error naming `record`.`key`.
base::Status ReadTime(const nlohmann::json& object, const char* record, const char* key, Time* out);

}  // namespace ksvrsdk
