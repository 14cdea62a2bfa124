// The settle check of a change of a shared record set waits a while after the change's
// read-back and reads the record set once more: another process's write that was based on a
// read from before the change, and lands after it, shows there. That other process's read and
// write go to the same service, so the time between them is of the order of one read and one
// write exchange of this process: the pause is a multiple of what this change measured, within
// a floor (for a process that is slowed down, or far slower than this one) and a cap.
#pragma once

#include <chrono>

#include "ksvrsdk/ksvrsdk.h"

namespace kestovar {

inline constexpr std::chrono::milliseconds kSettleFloor{100};
inline constexpr std::chrono::milliseconds kSettleCap{1000};
inline constexpr int kSettleExchanges = 4;

// The pause before the settle read, for a change whose read and write took `exchange`
// together: kSettleExchanges times it, within kSettleFloor and kSettleCap.
std::chrono::milliseconds SettleWindow(std::chrono::steady_clock::duration exchange);

// Waits `window` before a settle read; false, without waiting, when the pause would end past
// the deadline of the operation on this thread, and false once the client is stopped (Stop
// ends the pause at once): then no settle read follows.
bool PauseToSettle(const ksvrsdk::Client& client, std::chrono::milliseconds window);

}  // namespace kestovar
