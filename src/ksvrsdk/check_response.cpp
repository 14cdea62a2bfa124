/*
 * Turns an answer into a status, keeping as much of the service's explanation as the body yields.
 * A failed answer's body is tried as one error object, then as an array of them; if neither
 * decodes, the error quotes the status and body.
 */
#include <fmt/format.h>

#include "base/gofmt.h"
#include "ksvrsdk/error_response.h"
#include "ksvrsdk/request_error.h"
#include "ksvrsdk/url.h"

namespace ksvrsdk {
namespace {

// The whole body as one JSON document, or a discarded value when it is not one.
nlohmann::json parseWhole(const std::string& body) {
  // The last argument turns parse exceptions off; a discarded value is neither object nor array,
  // so it ends in the fallback text.
  return nlohmann::json::parse(body, nullptr, false);
}

std::optional<std::vector<ErrorResponse>> errorList(const nlohmann::json& body) {
  if (!body.is_array()) return std::nullopt;
  std::vector<ErrorResponse> list;
  for (const auto& item : body) {
    auto entry = ErrorResponse::FromJSON(item);
    // One undecodable entry rejects the whole list, whereas an empty array counts as a list with
    // no entries.
    if (!entry.ok()) return std::nullopt;
    list.push_back(std::move(entry).value());
  }
  return list;
}

}  // namespace

base::Status CheckResponse(const ResponsePtr& response) {
  if (!response) return base::Error("no response");
  if (IsSuccessStatus(response->status_code)) return base::Ok();
  const nlohmann::json body = parseWhole(response->body);
  if (body.is_object()) {
    if (auto single = ErrorResponse::FromJSON(body); single.ok()) {
      auto error = std::make_shared<ErrorResponse>(std::move(single).value());
      error->Response = response;
      return base::Error(std::shared_ptr<const base::ErrorDetail>(std::move(error)));
    }
  }
  if (auto list = errorList(body)) {
    auto error = std::make_shared<ErrorResponseList>();
    error->Response = response;
    error->Responses = std::move(*list);
    return base::Error(std::shared_ptr<const base::ErrorDetail>(std::move(error)));
  }
  // The delivery class matters to VerdictOf: a refusal means the change was not made, anything
  // else leaves its outcome unknown.
  return ClassifiedError(
      fmt::format("{} {}: Response had non-successful Status: {}, but could not extract any "
                  "errors from Body: {}",
                  response->request_method, RedactURL(response->request_url),
                  base::GoQuote(response->status), base::GoQuote(response->body)),
      IsRefusalStatus(response->status_code) ? Delivery::kRefused : Delivery::kUnknown);
}

}  // namespace ksvrsdk
