/*
 * Collects callbacks under a mutex and runs them in order. The runner swaps the list out first and
 * calls them unlocked, so a callback may itself call AtProcessEnd without deadlock.
 */
#include "base/process_end.h"

#include <mutex>
#include <vector>

namespace base {
namespace {

std::mutex& endMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<std::function<void()>>& endWork() {
  static std::vector<std::function<void()>> work;
  return work;
}

}  // namespace

void AtProcessEnd(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(endMutex());
  endWork().push_back(std::move(work));
}

void RunProcessEnd() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(endMutex());
    work.swap(endWork());
  }
  for (const auto& step : work) step();
}

}  // namespace base
