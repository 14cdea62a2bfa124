/*
 * Turns task calls into client requests; Select gathers its listing by calling SelectWithOffset
 * for one offset after another.
 */
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/page_walk.h"
#include "ksvrsdk/task.h"

namespace ksvrsdk {

FoundTask TasksService::Find(const TaskID& id) const {
  Task task;
  Outcome outcome = client_.Get(id.URI(), ResultTarget::Into(&task));
  return {std::move(task), std::move(outcome)};
}

base::Result<ResponsePtr> TasksService::FindResult(const TaskID& id) const {
  return client_.GetResultByURI(id.ResultURI());
}

base::Result<ResponsePtr> TasksService::FindResultByTask(const Task& task) const {
  // The path comes from the task itself, where FindResult builds it from the identifier.
  return client_.GetResultByURI(task.ResultURI);
}

Outcome TasksService::Delete(const TaskID& id) const { return client_.Delete(id.URI(), {}); }

Page<Task> TasksService::SelectWithOffset(const std::string& query, int64_t offset) const {
  // A task listing has no key to validate, so the check handed to FetchPage is already passed.
  return FetchPage(client_, base::Ok(), TasksQueryURI(query, offset), "tasks", &TaskListDTO::Tasks);
}

Listing<Task> TasksService::Select(const std::string& query) const {
  return WalkPages<Task>(
      client_, [&](int64_t offset) { return SelectWithOffset(query, offset); }, "[DEBUG] ");
}

}  // namespace ksvrsdk
