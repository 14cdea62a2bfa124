/*
 * Stores the finished outcome of a change as a task and derives the status a client sees from a
 * countdown of reads. Create copies the countdown and the closing status from the mode, so later
 * changes to the mode do not touch existing tasks.
 */
#include "tasks.h"

#include <algorithm>

#include "random_id.h"

namespace emulator {
namespace {

std::string messageOf(const std::string& status) {
  if (status == "PENDING") return "Pending";
  if (status == "IN_PROCESS") return "In Process";
  if (status == "COMPLETE") return "Complete";
  return "Error";
}

}  // namespace

// PENDING is not accepted, since it comes from pending_reads and is never a closing status.
bool IsTaskFinalStatus(const std::string& status) {
  return status == "COMPLETE" || status == "ERROR" || status == "IN_PROCESS";
}

std::string Tasks::Create(const AsyncMode& mode, int status, std::string body,
                          std::string content_type) {
  Task task;
  task.id = RandomHex(16);
  task.pending_reads = mode.polls;
  task.final = mode.final;
  task.result_status = status;
  task.result_body = std::move(body);
  task.result_content_type = std::move(content_type);
  tasks_.push_back(task);
  return task.id;
}

Task* Tasks::Find(const std::string& id) {
  auto it = std::find_if(tasks_.begin(), tasks_.end(), [&](const Task& t) { return t.id == id; });
  return it == tasks_.end() ? nullptr : &*it;
}

bool Tasks::Remove(const std::string& id) {
  return std::erase_if(tasks_, [&](const Task& t) { return t.id == id; }) > 0;
}

void Tasks::FinishUnfinished() {
  for (Task& task : tasks_) {
    // Both steps matter: TaskJson reports PENDING while the count is above zero, and IN_PROCESS
    // after that. A task due to end in ERROR still does.
    task.pending_reads = 0;
    if (task.final == "IN_PROCESS") task.final = "COMPLETE";
  }
}

Json TaskJson(const Task& task) {
  const std::string status = task.pending_reads > 0 ? "PENDING" : task.final;
  return Json{{"taskId", task.id},
              {"taskStatusCode", status},
              {"message", messageOf(status)},
              {"resultUri", "tasks/" + task.id + "/result"}};
}

}  // namespace emulator
