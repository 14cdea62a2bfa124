#include "ksvrsdk/retry_policy.h"

#include <time.h>

#include <algorithm>
#include <charconv>
#include <random>

namespace ksvrsdk {
namespace {

constexpr int kTooManyRequests = 429;
constexpr int kServiceUnavailable = 503;
// A pause asked for beyond a day is read as a day; requests whose time limit ends before it
// fail at once anyway.
constexpr std::chrono::seconds kLongestAskedPause{86400};

bool isRead(std::string_view method) { return method == "GET" || method == "HEAD"; }

std::optional<std::chrono::milliseconds> delaySeconds(std::string_view value) {
  if (value.empty() || value.size() > 12) return std::nullopt;
  int64_t seconds = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  // The whole value must be a number: "120" gives two minutes, while "1.5" stops at the point and
  // is rejected. from_chars accepts a minus sign, hence the check for negative values.
  if (error != std::errc() || end != value.data() + value.size() || seconds < 0) {
    return std::nullopt;
  }
  return std::chrono::milliseconds(
      std::chrono::seconds(std::min<int64_t>(seconds, kLongestAskedPause.count())));
}

// The three date forms a recipient must read, IMF-fixdate, RFC 850 and asctime, in seconds since
// the epoch (far-off dates do not fit a time_point).
std::optional<time_t> httpDate(std::string_view value) {
  const std::string text(value);
  for (const char* format :
       {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %e %H:%M:%S %Y"}) {
    struct tm parts {};
    const char* end = strptime(text.c_str(), format, &parts);
    if (end == nullptr || *end != '\0') continue;
    const time_t seconds = timegm(&parts);
    if (seconds == static_cast<time_t>(-1)) continue;
    return seconds;
  }
  return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool RetryableAnswer(std::string_view method, const Response& response) {
  if (response.status_code == kTooManyRequests) return true;
  // A 503 without Retry-After is passed on even for reads.
  return response.status_code == kServiceUnavailable && isRead(method) &&
         !response.Header("Retry-After").empty();
}

std::optional<std::chrono::milliseconds> ParseRetryAfter(
    std::string_view value, std::chrono::system_clock::time_point now) {
  value = trimmed(value);
  if (auto seconds = delaySeconds(value)) return seconds;
  const auto date = httpDate(value);
  if (!date) return std::nullopt;
  using std::chrono::milliseconds;
  const milliseconds until = milliseconds(std::chrono::seconds(*date)) -
                             std::chrono::duration_cast<milliseconds>(now.time_since_epoch());
  if (until <= milliseconds(0)) return std::nullopt;
  return std::min(until, milliseconds(kLongestAskedPause));
}

std::chrono::milliseconds Backoff(const RetryPolicy& policy, int retry) {
  int64_t ceiling = policy.first_backoff.count();
  // With the defaults the ceiling is 500 ms for retry 1, 1000 for 2 and 16000 for 6; retry 7
  // reaches 32000 and is clamped to 30000. Stopping at the cap also keeps high retry numbers from
  // overflowing.
  for (int i = 1; i < retry && ceiling < policy.longest_backoff.count(); ++i) ceiling *= 2;
  // The lower bound of 1 keeps the range valid for zero or negative settings.
  ceiling = std::clamp<int64_t>(ceiling, 1, std::max<int64_t>(1, policy.longest_backoff.count()));
  // One generator per thread needs no lock, and each is seeded on its own.
  thread_local std::minstd_rand random(std::random_device{}());
  std::uniform_int_distribution<int64_t> part(ceiling / 2, ceiling);
  return std::chrono::milliseconds(part(random));
}

}  // namespace ksvrsdk
