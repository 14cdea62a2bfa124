// Work for the end of the process, which ends without running destructors: the plug-in server
// runs these once, in the order registered, right before it exits. Thread-safe.
#pragma once

#include <functional>

namespace base {

void AtProcessEnd(std::function<void()> work);
// Runs the registered work once; later calls do nothing.
void RunProcessEnd();

}  // namespace base
