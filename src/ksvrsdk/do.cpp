// The one dispatch path: build, log, send, wait out a task, check, decode. Every error names the
// request it belongs to and says how far the request got (request_error.h).
#include <algorithm>

#include <fmt/format.h>

#include "base/gofmt.h"
#include "base/log.h"
#include "ksvrsdk/change_verdict.h"
#include "ksvrsdk/debug_format.h"
#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/operation_deadline.h"
#include "ksvrsdk/request_error.h"

namespace ksvrsdk {
namespace {

constexpr int kMaxTaskPolls = 5;
constexpr std::chrono::seconds kTaskPause{5};
// The working memory that decoding an answer into records may take, per byte of the answer.
constexpr size_t kDecodingBytesPerByte = 3;

// Set while this thread waits for a task: a 202 answer to a poll is taken as it is, so that a
// service answering every poll with 202 cannot nest waits without end.
thread_local bool t_waiting_for_task = false;

class WaitScope {
 public:
  WaitScope() { t_waiting_for_task = true; }
  ~WaitScope() { t_waiting_for_task = false; }
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;
};

// "<METHOD> <url>: <status>: " of the request that `response` answers.
std::string answerContext(const Response& response) {
  return fmt::format("{} {}: {}: ", response.request_method, RedactURL(response.request_url),
                     response.status);
}

// `cause` as an error of the exchange that the 202 answer `accepted` began.
base::Error taskError(const Response& accepted, const base::Error& cause, Delivery delivery) {
  return Classified(cause.WithPrefix(answerContext(accepted)), delivery);
}

base::Error taskError(const Response& accepted, const std::string& text, Delivery delivery) {
  return ClassifiedError(answerContext(accepted) + text, delivery);
}

// The fetched result of a completed task: a server error, a lost connection or "not found" (the
// change's own answer, or a result that is gone: the answer cannot tell) leave the change's
// outcome open; any other answer is the change's own and goes on to CheckResponse.
Outcome taskResult(const Client& client, const Response& accepted, const Task& task) {
  const std::string what = fmt::format("fetching the result of task {}: ", task.TaskID);
  auto result = client.Tasks.FindResultByTask(task);
  if (!result.ok()) {
    return {nullptr, taskError(accepted, result.error().WithPrefix(what), Delivery::kUnknown)};
  }
  // A server error says the result could not be served, not that the change failed.
  if (IsServerErrorStatus((*result)->status_code)) {
    return {*result, taskError(accepted, CheckResponse(*result).error().WithPrefix(what),
                               Delivery::kUnknown)};
  }
  if (auto status = CheckResponse(*result); !status.ok() && IsNotFound(status.error())) {
    return {*result, Classified(status.error(), Delivery::kUnknown)};
  }
  return {*result, base::Ok()};
}

// The first polls, and as many more as fit before the deadline of the operation.
int pollsAllowed() {
  const auto deadline = OperationDeadline::Current();
  if (!deadline) return kMaxTaskPolls;
  const auto left = *deadline - std::chrono::steady_clock::now();
  return std::max<int64_t>(kMaxTaskPolls, left / kTaskPause);
}

// Polls the task of a 202 answer: the task's result once it completes. A failed poll, a task
// still unfinished after the last poll (the fifth, or the last before the operation's deadline)
// and a result that could not be fetched leave the outcome unknown; a task in "ERROR" is the
// service's refusal. A status other than the four known ones counts as a poll and pauses like
// "PENDING".
Outcome waitForTask(const Client& client, const ResponsePtr& accepted) {
  WaitScope scope;
  const TaskID id{accepted->Header("X-Task-Id")};
  base::Log(fmt::format("[DEBUG] Received Async Task {}..  will retry...\n", id.id));
  if (auto valid = ValidatePathPart("task id", id.id); !valid.ok()) {
    return {nullptr, taskError(*accepted, valid.error(), Delivery::kUnknown)};
  }
  std::string last_status;
  const int polls = pollsAllowed();
  for (int retry = 0; retry < polls; ++retry) {
    FoundTask found = client.Tasks.Find(id);
    if (!found.outcome.ok()) {
      const base::Error cause = found.outcome.error().WithPrefix("reading task " + id.id + ": ");
      return {nullptr, taskError(*accepted, cause, Delivery::kUnknown)};
    }
    last_status = found.task.TaskStatusCode;
    base::Log(
        fmt::format("[DEBUG] Task ID: {} Retry: {} Status Code: {}\n", id.id, retry, last_status));
    if (last_status == "COMPLETE") return taskResult(client, *accepted, found.task);
    if (last_status == "ERROR") {
      std::string text = fmt::format("task {} failed with status ERROR", id.id);
      if (!found.task.Message.empty()) text += ": " + found.task.Message;
      return {nullptr, taskError(*accepted, text, Delivery::kRefused)};
    }
    client.Sleep(kTaskPause);
  }
  return {accepted, taskError(*accepted,
                              fmt::format("task {} still {} after {} polls, so whether the request "
                                          "was carried out is unknown",
                                          id.id, base::GoQuote(last_status), polls),
                              Delivery::kUnknown)};
}

// A 2xx answer whose body does not fit the result: the request was carried out, but what the
// service said about it is lost.
Outcome unreadable(const ResponsePtr& response, const base::Error& cause) {
  return {response, Classified(cause.WithPrefix(answerContext(*response) + "reading the answer: "),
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
  return budget.Reserve(body.size() * kDecodingBytesPerByte,
                        fmt::format("decoding its body of {} bytes", body.size()));
}

// Decodes the answer into `result`. The body is let go before the records are put in place,
// so that the two are not held at once longer than needed.
Outcome deliver(ResponsePtr response, const ResultTarget& result, AnswerBudget& budget) {
  if (result.sink() != nullptr) {
    *result.sink() = response->body;
    return {response, base::Ok()};
  }
  if (!result.decoder()) return {response, base::Ok()};
  auto working = reserveDecoding(budget, response->body);
  if (!working.ok()) return unreadable(response, working.error());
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
  auto sent = send(*request);
  if (logged) {
    base::Logf("[DEBUG] HTTP Response: {}\n", FormatResponse(sent.ok() ? *sent : nullptr));
  }
  if (!sent.ok()) return {nullptr, sent.error()};

  ResponsePtr response = std::move(sent).value();
  if (response->status_code == 202 && !t_waiting_for_task) {
    Outcome waited = waitForTask(*this, response);
    if (!waited.ok()) return waited;
    response = waited.response;
  }
  if (auto status = CheckResponse(response); !status.ok()) return {response, status};
  return deliver(std::move(response), result, *answer_budget_);
}

}  // namespace ksvrsdk
