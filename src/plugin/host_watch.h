// Notices that the host process is gone (killed, crashed, its job cancelled) while the plug-in
// still serves: the plug-in is then an orphan that nobody will ever call or close.
#pragma once

#include <sys/types.h>

#include <functional>

namespace plugin {

// Starts a thread that calls `gone` once, within a tenth of a second of `host` (this process's
// parent when it started, taken before anything could let the host go) no longer being the
// parent: it ended, and the process was handed to another. Call it once.
void WatchHost(pid_t host, std::function<void()> gone);

}  // namespace plugin
