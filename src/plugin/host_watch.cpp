/*
 * Polls the parent process id from a detached thread, because an orphaned process gets a new
 * parent, and runs the callback on that thread.
 */
#include "plugin/host_watch.h"

#include <unistd.h>

#include <chrono>
#include <thread>

namespace plugin {
namespace {

constexpr auto kCheckEvery = std::chrono::milliseconds(100);

}  // namespace

void WatchHost(pid_t host, std::function<void()> gone) {
  std::thread([host, gone = std::move(gone)] {
    while (getppid() == host) std::this_thread::sleep_for(kCheckEvery);
    gone();
  }).detach();
}

}  // namespace plugin
