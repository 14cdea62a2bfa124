// Feeds "Retry-After" values to its parser: any text gives no pause or one of at most a day.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ksvrsdk/retry_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto pause = ksvrsdk::ParseRetryAfter(text, std::chrono::system_clock::now());
  if (pause && (*pause < std::chrono::milliseconds(0) || *pause > std::chrono::hours(24))) {
    __builtin_trap();
  }
  return 0;
}
