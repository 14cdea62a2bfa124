/*
 * A token bucket: Admit refills it by the time passed and takes one token per request, while Set
 * replaces the settings and ToJson reports them.
 */
#include "rate_limit.h"

#include <algorithm>

namespace emulator {
namespace {

// A missing key leaves `*out` as it was, so Set keeps the current value.
bool readNumber(const Json& body, const char* key, double low, double* out, std::string& error) {
  auto it = body.find(key);
  if (it == body.end()) return true;
  if (!it->is_number() || it->get<double>() < low || it->get<double>() > 1e6) {
    error = std::string(key) + " must be a number from " + std::to_string(static_cast<int>(low));
    return false;
  }
  *out = it->get<double>();
  return true;
}

}  // namespace

bool RateLimit::Admit(Clock::time_point now) {
  // A rate of 0 switches the limit off.
  if (per_second_ <= 0) return true;
  const double elapsed = std::chrono::duration<double>(now - refilled_).count();
  // With 2 per second and burst 5, an empty bucket holds 3 after 1.5 s and 5 after 10 s. A `now`
  // before the last refill adds nothing.
  tokens_ = std::min(burst_, tokens_ + std::max(0.0, elapsed) * per_second_);
  refilled_ = now;
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

bool RateLimit::Set(const Json& body, std::string& error) {
  // Worked on as copies, so a rejected body changes no setting.
  double per_second = per_second_;
  double burst = burst_;
  if (!readNumber(body, "requests_per_second", 0, &per_second, error) ||
      !readNumber(body, "burst", 1, &burst, error)) {
    return false;
  }
  auto retry_after = body.find("retry_after");
  if (retry_after != body.end() && !retry_after->is_string()) {
    error = "retry_after must be a string";
    return false;
  }
  per_second_ = per_second;
  burst_ = burst;
  if (retry_after != body.end()) retry_after_ = retry_after->get<std::string>();
  // New settings start with a full bucket.
  tokens_ = burst_;
  refilled_ = Clock::now();
  return true;
}

Json RateLimit::ToJson() const {
  return Json{
      {"requests_per_second", per_second_}, {"burst", burst_}, {"retry_after", retry_after_}};
}

}  // namespace emulator
