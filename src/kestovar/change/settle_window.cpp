/*
 * Derives the pause from the measured exchange time, then sleeps it out on the client unless the
 * deadline or a stopped client rules the settle read out.
 */
#include "kestovar/change/settle_window.h"

#include <algorithm>

#include "ksvrsdk/operation_deadline.h"

namespace kestovar {

std::chrono::milliseconds SettleWindow(std::chrono::steady_clock::duration exchange) {
  // Rounding up keeps part milliseconds: 30.2 ms gives 121 ms, while 10 ms gives 40 and is raised
  // to 100.
  const auto measured = std::chrono::ceil<std::chrono::milliseconds>(exchange * kSettleExchanges);
  return std::clamp(measured, kSettleFloor, kSettleCap);
}

bool PauseToSettle(const ksvrsdk::Client& client, std::chrono::milliseconds window) {
  if (auto deadline = ksvrsdk::OperationDeadline::Current();
      deadline && std::chrono::steady_clock::now() + window >= *deadline) {
    return false;
  }
  if (client.Stopped()) return false;
  client.Sleep(window);
  return !client.Stopped();
}

}  // namespace kestovar
