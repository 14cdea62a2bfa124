// The one dispatch path: build, log, send through the pipeline (pipeline.h), check, decode.
// Every error names the request it belongs to and says how far the request got
// (request_error.h).
#include <algorithm>
#include <string>

#include "base/log.h"
#include "ksvrsdk/debug_format.h"
#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/request_error.h"

namespace ksvrsdk {
namespace {

// The working memory that decoding an answer into records may take, per byte of the answer.
constexpr size_t kDecodingBytesPerByte = 3;

// A 2xx answer whose body does not fit the result: the request was carried out, but what the
// service said about it is lost.
Outcome unreadable(const ResponsePtr& response, const base::Error& cause) {
  return {response, Classified(cause.WithPrefix(AnswerContext(*response) + "reading the answer: "),
                               Delivery::kUnknown)};
}

// The response without its body, which decoding has used up.
ResponsePtr withoutBody(const Response& response) {
  auto slim = std::make_shared<Response>();
  slim->status_code = response.status_code;
  slim->status = response.status;
  slim->headers = response.headers;
  slim->request_method = response.request_method;
  slim->request_url = response.request_url;
  return slim;
}

// The working memory of decoding `body` into records, reserved beside the body itself.
base::Result<AnswerReservation> reserveDecoding(AnswerBudget& budget, const std::string& body) {
  std::string purpose = "decoding its body of ";
  purpose += std::to_string(body.size());
  purpose += " bytes";
  return budget.Reserve(body.size() * kDecodingBytesPerByte, purpose);
}

// Decodes the answer into `result`. The body is let go before the records are put in place,
// so that the two are not held at once longer than needed.
Outcome deliver(ResponsePtr response, const ResultTarget& result, AnswerBudget& budget) {
  if (result.sink() != nullptr) {
    *result.sink() = response->body;
    return {response, base::Ok()};
  }
  if (!result.decoder() && !result.checked_only()) return {response, base::Ok()};
  auto working = reserveDecoding(budget, response->body);
  if (!working.ok()) return unreadable(response, working.error());
  if (result.checked_only()) {
    if (auto checked = CheckOneJSONValue(response->body); !checked.ok()) {
      return unreadable(response, checked.error());
    }
    return {withoutBody(*response), base::Ok()};
  }
  auto document = result.streamed() ? DecodeOneJSONValue(response->body, *result.streamed())
                                    : DecodeOneJSONValue(response->body);
  if (!document.ok()) return unreadable(response, document.error());
  ResponsePtr slim = withoutBody(*response);
  response.reset();
  if (auto decoded = result.decoder()(*document); !decoded.ok()) {
    return unreadable(slim, decoded.error());
  }
  return {slim, base::Ok()};
}

}  // namespace

Outcome Client::Do(const std::string& method, const std::string& uri, const Payload& payload,
                   const ResultTarget& result) const {
  auto request = NewRequest(method, uri, payload);
  if (!request.ok()) return {nullptr, request.error()};
  const bool logged = base::LogEnabled("[DEBUG]");
  if (logged) base::Logf("[DEBUG] HTTP Request: {}\n", FormatRequest(*request));
  auto sent = send(*pipeline_, *request);
  if (logged) {
    base::Logf("[DEBUG] HTTP Response: {}\n", FormatResponse(sent.ok() ? *sent : nullptr));
  }
  if (!sent.ok()) return {AnswerOf(sent.error()), sent.error()};

  ResponsePtr response = std::move(sent).value();
  if (auto status = CheckResponse(response); !status.ok()) return {response, status};
  return deliver(std::move(response), result, *answer_budget_);
}

}  // namespace ksvrsdk
