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

namespace ksvrsdk {
namespace {

constexpr int kMaxTaskPolls = 5;
constexpr std::chrono::seconds kTaskPause{5};
// A result answer with this status or above says the result could not be served, not that the
// change failed.
constexpr int kFirstServerError = 500;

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
  if ((*result)->status_code >= kFirstServerError) {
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

Outcome deliver(const ResponsePtr& response, const ResultTarget& result) {
  if (result.sink() != nullptr) {
    *result.sink() = response->body;
    return {response, base::Ok()};
  }
  if (!result.decoder()) return {response, base::Ok()};
  auto document = DecodeOneJSONValue(response->body);
  if (!document.ok()) return unreadable(response, document.error());
  if (auto decoded = result.decoder()(*document); !decoded.ok()) {
    return unreadable(response, decoded.error());
  }
  return {response, base::Ok()};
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

  ResponsePtr response = *sent;
  if (response->status_code == 202 && !t_waiting_for_task) {
    Outcome waited = waitForTask(*this, response);
    if (!waited.ok()) return waited;
    response = waited.response;
  }
  if (auto status = CheckResponse(response); !status.ok()) return {response, status};
  return deliver(response, result);
}

}  // namespace ksvrsdk
