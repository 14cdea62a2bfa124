#include "ksvrsdk/change_verdict.h"

namespace ksvrsdk {

ChangeVerdict VerdictOf(const Outcome& outcome) {
  // Do hands back a 202 answer only when its task did not finish.
  if (outcome.response != nullptr && outcome.response->status_code == 202) {
    return ChangeVerdict::kUnknown;
  }
  // A 2xx answer whose body could not be read still says the change was made.
  if (outcome.ok() ||
      (outcome.response != nullptr && IsSuccessStatus(outcome.response->status_code))) {
    return ChangeVerdict::kApplied;
  }
  switch (DeliveryOf(outcome.error())) {
    case Delivery::kNotSent:
      return ChangeVerdict::kRefused;
    case Delivery::kRefused:
      return IsNotFound(outcome.error()) ? ChangeVerdict::kNotFound : ChangeVerdict::kRefused;
    case Delivery::kUnknown:
      break;
  }
  return ChangeVerdict::kUnknown;
}

}  // namespace ksvrsdk
