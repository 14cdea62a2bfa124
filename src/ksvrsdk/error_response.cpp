/*
 * Reads one error object of an answer and renders single errors and lists as one line of text.
 * FromJSON does not set Response, so whoever builds the error has to attach it for the text to
 * name the request.
 */
#include <fmt/format.h>

#include "ksvrsdk/error_response.h"
#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/url.h"

namespace ksvrsdk {
namespace {

// "<method> <url>: <status code>" of the answer that carried the error.
std::string answerText(const ResponsePtr& response) {
  if (!response) return " : 0";
  return fmt::format("{} {}: {}", response->request_method, RedactURL(response->request_url),
                     response->status_code);
}

}  // namespace

base::Result<ErrorResponse> ErrorResponse::FromJSON(const nlohmann::json& j) {
  ErrorResponse e;
  // The braced list runs every read before the loop sees the first status, so the readers also
  // meet a value that is not an object.
  for (const base::Status& s :
       {ExpectObject(j, "ErrorResponse"), ReadInt64(j, "ErrorResponse", "errorCode", &e.ErrorCode),
        ReadString(j, "ErrorResponse", "errorMessage", &e.ErrorMessage),
        ReadString(j, "ErrorResponse", "error", &e.ErrorStr),
        ReadString(j, "ErrorResponse", "error_description", &e.ErrorDescription)}) {
    if (!s.ok()) return s.error();
  }
  return e;
}

std::string ErrorResponse::Error() const {
  return fmt::format("{} {} {}", answerText(Response), ErrorCode, ErrorMessage);
}

std::string ErrorResponseList::Error() const {
  if (Responses.empty()) return answerText(Response) + " (the error answer held no errors)";
  return fmt::format("{} {} {}", answerText(Response), Responses.front().ErrorCode,
                     Responses.front().ErrorMessage);
}

}  // namespace ksvrsdk
