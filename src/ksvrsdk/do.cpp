// The one dispatch path: build, log, send, wait out a task, check, decode.
#include <fmt/format.h>

#include "base/log.h"
#include "ksvrsdk/debug_format.h"
#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/ksvrsdk.h"

namespace ksvrsdk {
namespace {

constexpr int kMaxTaskPolls = 5;
constexpr std::chrono::seconds kTaskPause{5};

// Set while this thread waits for a task: a 202 answer to a poll is taken as it is, so that a
// service answering every poll with 202 cannot nest waits without end.
thread_local bool t_waiting_for_task = false;

class waitScope {
 public:
  waitScope() { t_waiting_for_task = true; }
  ~waitScope() { t_waiting_for_task = false; }
  waitScope(const waitScope&) = delete;
  waitScope& operator=(const waitScope&) = delete;
};

// The response to carry forward after a 202: the task's result once it completes, else the 202
// itself. A failed poll, a failed result fetch and a task in "ERROR" are errors. A status other
// than the four known ones counts as a poll and pauses like "PENDING".
base::Result<ResponsePtr> waitForTask(const Client& client, const ResponsePtr& accepted) {
  waitScope scope;
  const TaskID id{accepted->Header("X-Task-Id")};
  base::Log(fmt::format("[DEBUG] Received Async Task {}..  will retry...\n", id.id));
  for (int retry = 0; retry < kMaxTaskPolls; ++retry) {
    FoundTask found = client.Tasks.Find(id);
    if (!found.outcome.ok()) return found.outcome.error();
    const std::string& status = found.task.TaskStatusCode;
    base::Log(fmt::format("[DEBUG] Task ID: {} Retry: {} Status Code: {}\n", id.id, retry, status));
    if (status == "COMPLETE") return client.Tasks.FindResultByTask(found.task);
    if (status == "ERROR") {
      std::string text = fmt::format("task {} failed with status ERROR", id.id);
      if (!found.task.Message.empty()) text += ": " + found.task.Message;
      return base::Error(text);
    }
    client.Sleep(kTaskPause);
  }
  return accepted;
}

Outcome deliver(const ResponsePtr& response, const ResultTarget& result) {
  if (result.sink() != nullptr) {
    *result.sink() = response->body;
    return {response, base::Ok()};
  }
  if (!result.decoder()) return {response, base::Ok()};
  auto document = DecodeOneJSONValue(response->body);
  if (!document.ok()) return {response, document.error()};
  return {response, result.decoder()(*document)};
}

}  // namespace

Outcome Client::Do(const std::string& method, const std::string& uri, const Payload& payload,
                   const ResultTarget& result) const {
  auto request = NewRequest(method, uri, payload);
  if (!request.ok()) return {nullptr, request.error()};
  const bool logged = base::LogEnabled("[DEBUG]");
  if (logged) base::Logf("[DEBUG] HTTP Request: {}\n", FormatRequest(*request));
  auto sent = HTTPClient->Do(*request);
  if (logged) {
    base::Logf("[DEBUG] HTTP Response: {}\n", FormatResponse(sent.ok() ? *sent : nullptr));
  }
  if (!sent.ok()) return {nullptr, sent.error()};

  ResponsePtr response = *sent;
  if (response->status_code == 202 && !t_waiting_for_task) {
    auto waited = waitForTask(*this, response);
    if (!waited.ok()) return {nullptr, waited.error()};
    response = *waited;
  }
  if (auto status = CheckResponse(response); !status.ok()) return {response, status};
  return deliver(response, result);
}

}  // namespace ksvrsdk
