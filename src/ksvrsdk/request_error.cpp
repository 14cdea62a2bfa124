/*
 * Attaches a delivery state to errors and reads it back. Classified and ClassifiedError wrap a
 * text, with or without a cause, in a RequestError; DeliveryOf looks for that wrapper first and
 * falls back to the HTTP status of a service error. OutcomeUnknown builds on DeliveryOf, while
 * IsNotFound ignores the delivery state and looks at the error code.
 */
#include "ksvrsdk/request_error.h"

namespace ksvrsdk {

RequestError::RequestError(Delivery delivery, std::string text,
                           std::shared_ptr<const base::ErrorDetail> cause)
    : delivery_(delivery), text_(std::move(text)), cause_(std::move(cause)) {}

base::Error Classified(const base::Error& error, Delivery delivery) {
  // The old detail becomes the cause, which keeps a wrapped ErrorResponseList within reach of
  // IsNotFound.
  return base::Error(std::make_shared<RequestError>(delivery, error.message(), error.detail()));
}

base::Error ClassifiedError(std::string text, Delivery delivery) {
  return base::Error(std::make_shared<RequestError>(delivery, std::move(text), nullptr));
}

namespace {

// The service's error code for an object that does not exist.
constexpr int64_t kNotFoundCode = 70002;

// An error without a response attached counts as unknown, as does one with status 302 or 500; 404
// gives kRefused.
Delivery deliveryOfAnswer(const ResponsePtr& response) {
  return response != nullptr && IsRefusalStatus(response->status_code) ? Delivery::kRefused
                                                                       : Delivery::kUnknown;
}

}  // namespace

bool IsSuccessStatus(int status_code) { return status_code >= 200 && status_code <= 299; }

bool IsRefusalStatus(int status_code) { return status_code >= 400 && status_code <= 499; }

bool IsServerErrorStatus(int status_code) { return status_code >= 500; }

Delivery DeliveryOf(const base::Error& error) {
  // Has to come before the status checks, so that an explicit classification wins over what the
  // wrapped answer's status would give.
  if (const auto* classified = error.As<RequestError>()) return classified->delivery();
  if (const auto* single = error.As<ErrorResponse>()) return deliveryOfAnswer(single->Response);
  if (const auto* list = error.As<ErrorResponseList>()) return deliveryOfAnswer(list->Response);
  return Delivery::kUnknown;
}

bool OutcomeUnknown(const base::Error& error) { return DeliveryOf(error) == Delivery::kUnknown; }

bool IsNotFound(const base::Error& error) {
  const auto* list = error.As<ErrorResponseList>();
  return list != nullptr && !list->Responses.empty() &&
         list->Responses.front().ErrorCode == kNotFoundCode;
}

}  // namespace ksvrsdk
