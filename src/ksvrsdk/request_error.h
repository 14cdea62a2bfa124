// The client's error values and the classifiers of its answers: how far a failed request got
// (whether the service can have carried it out), whether the service refused it, and whether it
// said the object does not exist. Callers that must not lose or repeat a change (a create whose
// connection broke) ask OutcomeUnknown before they decide between "nothing happened" and "look
// the object up"; nobody above the client reads status codes or error numbers itself.
#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "ksvrsdk/error_response.h"
#include "ksvrsdk/http.h"

namespace ksvrsdk {

enum class Delivery {
  kNotSent,  // nothing reached the service: refused before sending, no connection, no token
  kRefused,  // the service answered with an error status: the change was not made
  kUnknown,  // sent without a definite answer: the change may have been made
};

// What the retry stage needs to know of a failure beyond its delivery.
enum class FailureHint {
  kNone,
  kReusedConnectionClosed,  // an idle connection turned out closed before any answer byte came
  kOutOfTime,               // the request's time limit or Stop ended it: never sent again
};

// The detail of a classified request error. It wraps the error it classifies, whose own typed
// details (an ErrorResponseList, say) stay reachable through base::Error::As.
class RequestError : public base::ErrorDetail {
 public:
  RequestError(Delivery delivery, std::string text, std::shared_ptr<const base::ErrorDetail> cause,
               FailureHint hint = FailureHint::kNone);

  Delivery delivery() const { return delivery_; }
  FailureHint hint() const { return hint_; }
  std::string Text() const override { return text_; }
  const base::ErrorDetail* Cause() const override { return cause_.get(); }

 private:
  Delivery delivery_;
  FailureHint hint_;
  std::string text_;
  std::shared_ptr<const base::ErrorDetail> cause_;
};

// A 2xx status: the service carried the request out.
bool IsSuccessStatus(int status_code);
// A 4xx status: the service refused the request, so it did not carry it out.
bool IsRefusalStatus(int status_code);
// A status of 500 or above: the service failed to serve the request, which says nothing about
// whether it carried it out.
bool IsServerErrorStatus(int status_code);

// `error` with its text and details kept, classified as `delivery`.
base::Error Classified(const base::Error& error, Delivery delivery);
// A new error with `text`, classified as `delivery`.
base::Error ClassifiedError(std::string text, Delivery delivery,
                            FailureHint hint = FailureHint::kNone);

// `error` with the answer that came with it (the 202 of a task still running, a task result
// that failed), which Client::Do returns beside the error. Classification and text stay.
base::Error WithAnswer(const base::Error& error, ResponsePtr answer);
// The answer that came with `error`; null when none did.
ResponsePtr AnswerOf(const base::Error& error);

// `error`, its delivery and hint kept, marked as a failure to reach the service at all: a name,
// a connection, a proxy tunnel or the TLS handshake failed.
base::Error Unreachable(const base::Error& error);
// `error` marked as the service refusing the sign-in: the password grant was answered 4xx.
base::Error SignInRefused(const base::Error& error);
// Whether `error` carries the mark, however it was prefixed or classified since.
bool IsUnreachable(const base::Error& error);
bool IsSignInRefused(const base::Error& error);

// The hint of the outermost classification of `error`; kNone when it has none.
FailureHint HintOf(const base::Error& error);

// `<Method> "<url>": `, as Go's HTTP client names a request in its errors (password masked).
std::string RequestText(const std::string& method, const std::string& url);
// "<METHOD> <url>: <status>: " of the request that `response` answers.
std::string AnswerContext(const Response& response);

// How far the request of `error` got. The outermost classification counts; an unclassified
// ErrorResponse or ErrorResponseList (the service's error answers) is kRefused when its status
// is 4xx and kUnknown otherwise (a 5xx or a redirect says nothing about whether the change was
// made); any other error, classified nowhere, is kUnknown, so that a forgotten case errs on the
// side of looking the object up.
Delivery DeliveryOf(const base::Error& error);

// True when the service may have carried out the failed request of `error`: the connection
// failed after sending, a time-out or Stop ended it, its 202 task was still pending after the
// last poll, or the task completed but its result could not be fetched. False when the service
// refused it with an error answer, or when it never left the client (a refused path part, no
// connection, a failed sign-in, Stop before sending). Prefixes added with WithPrefix keep this.
bool OutcomeUnknown(const base::Error& error);

// The service's "no such object" answer: an error list whose first entry has code 70002,
// however the error was classified or prefixed since.
bool IsNotFound(const base::Error& error);

}  // namespace ksvrsdk
