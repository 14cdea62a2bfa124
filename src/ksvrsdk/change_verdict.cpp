#include "ksvrsdk/change_verdict.h"

#include "ksvrsdk/ksvrsdk.h"

namespace ksvrsdk {
namespace {

constexpr int64_t kNotFoundCode = 70002;

bool isSuccess(int status_code) { return status_code >= 200 && status_code <= 299; }

}  // namespace

bool IsNotFound(const base::Error& error) {
  const auto* list = error.As<ErrorResponseList>();
  return list != nullptr && !list->Responses.empty() &&
         list->Responses.front().ErrorCode == kNotFoundCode;
}

ChangeVerdict VerdictOf(const Outcome& outcome) {
  // Do hands back a 202 answer only when its task did not finish.
  if (outcome.response != nullptr && outcome.response->status_code == 202) {
    return ChangeVerdict::kUnknown;
  }
  // A 2xx answer whose body could not be read still says the change was made.
  if (outcome.ok() || (outcome.response != nullptr && isSuccess(outcome.response->status_code))) {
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
