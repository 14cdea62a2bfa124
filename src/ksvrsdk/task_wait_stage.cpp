#include "ksvrsdk/task_wait_stage.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "base/gofmt.h"
#include "base/log.h"
#include "ksvrsdk/error_response.h"
#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/operation_deadline.h"
#include "ksvrsdk/path_part.h"
#include "ksvrsdk/request_error.h"
#include "ksvrsdk/task.h"
#include "ksvrsdk/url.h"

namespace ksvrsdk {
namespace {

constexpr int kAccepted = 202;
constexpr int kMaxTaskPolls = 5;
constexpr std::chrono::seconds kTaskPause{5};

// `cause` as an error of the exchange that the 202 answer `accepted` began.
base::Error taskError(const Response& accepted, const base::Error& cause, Delivery delivery) {
  return Classified(cause.WithPrefix(AnswerContext(accepted)), delivery);
}

base::Error taskError(const Response& accepted, const std::string& text, Delivery delivery) {
  return ClassifiedError(AnswerContext(accepted) + text, delivery);
}

// The pauses between the polls of one task: 5 seconds after each of 5 polls, or, under a
// resource operation's deadline, 5 seconds at a time until the deadline, the last one cut to
// end there and followed by one more poll. Counted as they are taken, so that a test's sleeper
// that does not really wait still ends the wait.
class PollSchedule {
 public:
  PollSchedule() : deadline_(OperationDeadline::Current()) {
    if (deadline_) {
      left_ = std::chrono::duration_cast<std::chrono::milliseconds>(
          *deadline_ - std::chrono::steady_clock::now());
    }
  }

  // The pause after a poll; none: the wait is over.
  std::optional<std::chrono::milliseconds> Next() {
    ++polls_;
    if (!deadline_) return std::chrono::milliseconds(kTaskPause);
    const auto real_left = std::chrono::duration_cast<std::chrono::milliseconds>(
        *deadline_ - std::chrono::steady_clock::now());
    const auto pause = std::min({std::chrono::milliseconds(kTaskPause), left_, real_left});
    if (pause <= std::chrono::milliseconds(0)) return std::nullopt;
    left_ -= pause;
    return pause;
  }

  // Without a deadline, the wait is over after the fifth poll's pause.
  bool Over() const { return !deadline_ && polls_ >= kMaxTaskPolls; }
  int Polls() const { return polls_; }

 private:
  std::optional<Deadline> deadline_;
  std::chrono::milliseconds left_{0};
  int polls_ = 0;
};

class TaskWaitStage : public Transport {
 public:
  TaskWaitStage(std::shared_ptr<Transport> inner, RequestBuilder build, StoppableWait wait)
      : inner_(std::move(inner)), build_(std::move(build)), wait_(std::move(wait)) {}

  base::Result<ResponsePtr> RoundTrip(const HTTPRequest& request) override {
    auto answer = inner_->RoundTrip(request);
    if (!answer.ok() || (*answer)->status_code != kAccepted) return answer;
    return waitFor(*answer);
  }

  void Interrupt() override { inner_->Interrupt(); }

 private:
  base::Result<ResponsePtr> get(const std::string& uri) {
    auto request = build_(uri);
    if (!request.ok()) return request.error();
    return inner_->RoundTrip(*request);
  }

  base::Result<Task> poll(const TaskID& id) {
    auto answer = get(id.URI());
    if (!answer.ok()) return answer.error();
    if (auto status = CheckResponse(*answer); !status.ok()) return status.error();
    auto document = DecodeOneJSONValue((*answer)->body);
    if (!document.ok()) return document.error().WithPrefix(AnswerContext(**answer));
    return Task::FromJSON(*document);
  }

  // The fetched result of a completed task: a server error, a lost connection or "not found"
  // (the change's own answer, or a result that is gone: the answer cannot tell) leave the
  // change's outcome open; any other answer is the change's own.
  base::Result<ResponsePtr> result(const Response& accepted, const Task& task) {
    const std::string what = fmt::format("fetching the result of task {}: ", task.TaskID);
    auto fetched = get(task.ResultURI);
    if (!fetched.ok()) {
      return taskError(accepted, fetched.error().WithPrefix(what), Delivery::kUnknown);
    }
    const base::Status checked = CheckResponse(*fetched);
    if (IsServerErrorStatus((*fetched)->status_code)) {
      return WithAnswer(taskError(accepted, checked.error().WithPrefix(what), Delivery::kUnknown),
                        *fetched);
    }
    if (!checked.ok() && IsNotFound(checked.error())) {
      return WithAnswer(Classified(checked.error(), Delivery::kUnknown), *fetched);
    }
    return fetched;
  }

  // Stop ended the pause before the next poll of task `id`.
  base::Error stopped(const ResponsePtr& accepted, const TaskID& id) {
    auto poll = build_(id.URI());
    const std::string url = poll.ok() ? RedactURL(poll->url) : id.URI();
    return WithAnswer(
        taskError(*accepted,
                  fmt::format("reading task {}: GET {}: request not sent: the client was stopped",
                              id.id, url),
                  Delivery::kUnknown),
        accepted);
  }

  base::Result<ResponsePtr> waitFor(const ResponsePtr& accepted) {
    const TaskID id{accepted->Header("X-Task-Id")};
    base::Logf("[DEBUG] Received Async Task {}..  will retry...\n", id.id);
    if (auto valid = ValidatePathPart("task id", id.id); !valid.ok()) {
      return taskError(*accepted, valid.error(), Delivery::kUnknown);
    }
    std::string last_status;
    PollSchedule schedule;
    for (int retry = 0;; ++retry) {
      auto task = poll(id);
      if (!task.ok()) {
        return WithAnswer(
            taskError(*accepted, task.error().WithPrefix("reading task " + id.id + ": "),
                      Delivery::kUnknown),
            accepted);
      }
      last_status = task->TaskStatusCode;
      base::Logf("[DEBUG] Task ID: {} Retry: {} Status Code: {}\n", id.id, retry, last_status);
      if (last_status == "COMPLETE") return result(*accepted, *task);
      if (last_status == "ERROR") {
        std::string text = fmt::format("task {} failed with status ERROR", id.id);
        if (!task->Message.empty()) text += ": " + task->Message;
        return taskError(*accepted, text, Delivery::kRefused);
      }
      const auto pause = schedule.Next();
      if (!pause) break;
      if (!wait_(*pause)) return stopped(accepted, id);
      if (schedule.Over()) break;
    }
    return WithAnswer(taskError(*accepted,
                                fmt::format("task {} still {} after {} polls, so whether the "
                                            "request was carried out is unknown",
                                            id.id, base::GoQuote(last_status), schedule.Polls()),
                                Delivery::kUnknown),
                      accepted);
  }

  std::shared_ptr<Transport> inner_;
  RequestBuilder build_;
  StoppableWait wait_;
};

}  // namespace

std::shared_ptr<Transport> NewTaskWaitStage(std::shared_ptr<Transport> inner, RequestBuilder build,
                                            StoppableWait wait) {
  return std::make_shared<TaskWaitStage>(std::move(inner), std::move(build), std::move(wait));
}

}  // namespace ksvrsdk
