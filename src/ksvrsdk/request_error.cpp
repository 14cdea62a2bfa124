#include "ksvrsdk/request_error.h"

#include <cctype>

#include <fmt/format.h>

#include "ksvrsdk/url.h"

namespace ksvrsdk {

RequestError::RequestError(Delivery delivery, std::string text,
                           std::shared_ptr<const base::ErrorDetail> cause, FailureHint hint)
    : delivery_(delivery), hint_(hint), text_(std::move(text)), cause_(std::move(cause)) {}

base::Error Classified(const base::Error& error, Delivery delivery) {
  // The old detail becomes the cause, which keeps a wrapped ErrorResponseList within reach of
  // IsNotFound.
  return base::Error(std::make_shared<RequestError>(delivery, error.message(), error.detail()));
}

base::Error ClassifiedError(std::string text, Delivery delivery, FailureHint hint) {
  return base::Error(std::make_shared<RequestError>(delivery, std::move(text), nullptr, hint));
}

namespace {

class AnsweredError : public base::ErrorDetail {
 public:
  AnsweredError(const base::Error& error, ResponsePtr answer)
      : text_(error.message()), cause_(error.detail()), answer_(std::move(answer)) {}
  std::string Text() const override { return text_; }
  const base::ErrorDetail* Cause() const override { return cause_.get(); }
  const ResponsePtr& answer() const { return answer_; }

 private:
  std::string text_;
  std::shared_ptr<const base::ErrorDetail> cause_;
  ResponsePtr answer_;
};

// A condition of a failure that the user can act on.
enum class Condition { kUnreachable, kSignInRefused };

class MarkedError : public base::ErrorDetail {
 public:
  MarkedError(Condition condition, const base::Error& error)
      : condition_(condition), text_(error.message()), cause_(error.detail()) {}
  std::string Text() const override { return text_; }
  const base::ErrorDetail* Cause() const override { return cause_.get(); }
  Condition condition() const { return condition_; }

 private:
  Condition condition_;
  std::string text_;
  std::shared_ptr<const base::ErrorDetail> cause_;
};

bool marked(const base::Error& error, Condition condition) {
  for (const base::ErrorDetail* d = error.detail().get(); d != nullptr; d = d->Cause()) {
    if (const auto* m = dynamic_cast<const MarkedError*>(d); m && m->condition() == condition) {
      return true;
    }
  }
  return false;
}

}  // namespace

base::Error Unreachable(const base::Error& error) {
  auto mark = std::make_shared<MarkedError>(Condition::kUnreachable, error);
  return base::Error(std::make_shared<RequestError>(DeliveryOf(error), error.message(),
                                                    std::move(mark), HintOf(error)));
}

base::Error SignInRefused(const base::Error& error) {
  return base::Error(std::make_shared<MarkedError>(Condition::kSignInRefused, error));
}

bool IsUnreachable(const base::Error& error) { return marked(error, Condition::kUnreachable); }

bool IsSignInRefused(const base::Error& error) { return marked(error, Condition::kSignInRefused); }

base::Error WithAnswer(const base::Error& error, ResponsePtr answer) {
  return base::Error(std::make_shared<AnsweredError>(error, std::move(answer)));
}

ResponsePtr AnswerOf(const base::Error& error) {
  const auto* answered = error.As<AnsweredError>();
  return answered != nullptr ? answered->answer() : nullptr;
}

FailureHint HintOf(const base::Error& error) {
  const auto* classified = error.As<RequestError>();
  return classified != nullptr ? classified->hint() : FailureHint::kNone;
}

std::string RequestText(const std::string& method, const std::string& url) {
  // "Get", "Post", … as Go's HTTP client names the operation.
  std::string name;
  for (const char c : method) {
    name.push_back(name.empty() ? c
                                : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return fmt::format("{} \"{}\": ", name, RedactURL(url));
}

std::string AnswerContext(const Response& response) {
  return fmt::format("{} {}: {}: ", response.request_method, RedactURL(response.request_url),
                     response.status);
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
