#include "ksvrsdk/request_error.h"

#include "ksvrsdk/ksvrsdk.h"

namespace ksvrsdk {

RequestError::RequestError(Delivery delivery, std::string text,
                           std::shared_ptr<const base::ErrorDetail> cause)
    : delivery_(delivery), text_(std::move(text)), cause_(std::move(cause)) {}

base::Error Classified(const base::Error& error, Delivery delivery) {
  return base::Error(std::make_shared<RequestError>(delivery, error.message(), error.detail()));
}

base::Error ClassifiedError(std::string text, Delivery delivery) {
  return base::Error(std::make_shared<RequestError>(delivery, std::move(text), nullptr));
}

namespace {

Delivery deliveryOfAnswer(const ResponsePtr& response) {
  return response != nullptr && IsRefusalStatus(response->status_code) ? Delivery::kRefused
                                                                       : Delivery::kUnknown;
}

}  // namespace

bool IsRefusalStatus(int status_code) { return status_code >= 400 && status_code <= 499; }

Delivery DeliveryOf(const base::Error& error) {
  if (const auto* classified = error.As<RequestError>()) return classified->delivery();
  if (const auto* single = error.As<ErrorResponse>()) return deliveryOfAnswer(single->Response);
  if (const auto* list = error.As<ErrorResponseList>()) return deliveryOfAnswer(list->Response);
  return Delivery::kUnknown;
}

bool OutcomeUnknown(const base::Error& error) { return DeliveryOf(error) == Delivery::kUnknown; }

}  // namespace ksvrsdk
