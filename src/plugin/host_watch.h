// Notices that the host process is gone (killed, crashed, its job cancelled) while the plug-in
// still serves: the plug-in is then an orphan that nobody will ever call or close.
#pragma once

#include <functional>

namespace plugin {

// Starts a thread that calls `gone` once, within a tenth of a second of the parent process of
// this process ending (the process is then handed to another parent). Call it once.
void WatchHost(std::function<void()> gone);

}  // namespace plugin
