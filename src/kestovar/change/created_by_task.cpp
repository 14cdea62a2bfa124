#include "kestovar/change/created_by_task.h"

#include "ksvrsdk/error_response.h"
#include "ksvrsdk/path_part.h"
#include "ksvrsdk/request_error.h"
#include "ksvrsdk/task.h"

namespace kestovar {

base::Result<TaskFinding> FindByTask(
    const ksvrsdk::Client& client, const std::string& task,
    const std::function<base::Result<std::string>(const ksvrsdk::Outcome&)>& named) {
  const std::string reading = "reading task " + task + " of the create: ";
  if (auto valid = ksvrsdk::ValidatePathPart("task id", task); !valid.ok()) {
    return valid.error().WithPrefix(reading);
  }
  auto found = client.Tasks.Find(ksvrsdk::TaskID{task});
  if (!found.outcome.ok()) {
    if (ksvrsdk::IsNotFound(found.outcome.error())) return TaskFinding{};
    return found.outcome.error().WithPrefix(reading);
  }
  const std::string& status = found.task.TaskStatusCode;
  if (status == "ERROR") return TaskFinding{TaskFinding::Kind::kRefused};
  if (status != "COMPLETE") return TaskFinding{TaskFinding::Kind::kRunning};
  auto result = client.Tasks.FindResultByTask(found.task);
  if (!result.ok()) return result.error().WithPrefix(reading);
  const int code = (*result)->status_code;
  if (ksvrsdk::IsSuccessStatus(code)) {
    auto name = named(ksvrsdk::Outcome{*result, base::Ok()});
    if (!name.ok()) return TaskFinding{};
    return TaskFinding{TaskFinding::Kind::kMade, *name};
  }
  // A "not found" result is the create's own answer or a result that is gone: it cannot tell.
  const base::Status checked = ksvrsdk::CheckResponse(*result);
  if (!checked.ok() && ksvrsdk::IsNotFound(checked.error())) return TaskFinding{};
  // A refusal of the fetch itself (sign-in, rights, rate) says nothing about the create.
  const bool of_fetch = code == 401 || code == 403 || code == 429;
  if (ksvrsdk::IsRefusalStatus(code) && !of_fetch) return TaskFinding{TaskFinding::Kind::kRefused};
  if (checked.ok()) return TaskFinding{};
  return checked.error().WithPrefix(reading + "its result: ");
}

}  // namespace kestovar
