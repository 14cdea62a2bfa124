// A one-way signal that ends a client's waits early: set by the host's Stop, read by the
// client's pauses and requests. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ksvrsdk {

class StopSignal {
 public:
  void Trigger() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      triggered_ = true;
    }
    woken_.notify_all();
  }

  bool Triggered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return triggered_;
  }

  // Waits for `d`, or less once the signal is triggered.
  void WaitFor(std::chrono::milliseconds d) const {
    std::unique_lock<std::mutex> lock(mutex_);
    woken_.wait_for(lock, d, [this] { return triggered_; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable woken_;
  bool triggered_ = false;
};

}  // namespace ksvrsdk
