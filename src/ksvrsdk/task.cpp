/*
 * Builds task paths and converts tasks and task lists to and from JSON. Both FromJSON functions
 * fill a fresh value through field readers and return the first error, so a caller gets a whole
 * record or none.
 */
#include "ksvrsdk/task.h"

#include <fmt/format.h>

#include "ksvrsdk/json_codec.h"

namespace ksvrsdk {

std::string TaskID::URI() const { return fmt::format("tasks/{}", id); }

std::string TaskID::ResultURI() const { return fmt::format("{}/result", URI()); }

std::string TasksQueryURI(const std::string& query, int64_t offset) {
  if (!query.empty()) return fmt::format("tasks?sort=NAME&query={}&offset={}", query, offset);
  return fmt::format("tasks?offset={}", offset);
}

nlohmann::ordered_json Task::ToJSON() const {
  // Each element is a pair that starts with a string, which makes nlohmann build an object and not
  // an array.
  return {{"taskId", TaskID},
          {"taskStatusCode", TaskStatusCode},
          {"message", Message},
          {"resultUri", ResultURI}};
}

base::Result<Task> Task::FromJSON(const nlohmann::json& j) {
  Task t;
  // The list of statuses is built in full, in order, before the loop looks at the first one. All
  // readers therefore run even when j is not an object, and the ExpectObject error wins because it
  // comes first.
  for (const base::Status& s : {ExpectObject(j, "Task"), ReadString(j, "Task", "taskId", &t.TaskID),
                                ReadString(j, "Task", "taskStatusCode", &t.TaskStatusCode),
                                ReadString(j, "Task", "message", &t.Message),
                                ReadString(j, "Task", "resultUri", &t.ResultURI)}) {
    if (!s.ok()) return s.error();
  }
  return t;
}

nlohmann::ordered_json TaskListDTO::ToJSON() const {
  // Starting from an explicit array writes an empty list as [] and not as null.
  nlohmann::ordered_json tasks = nlohmann::ordered_json::array();
  for (const Task& t : Tasks) tasks.push_back(t.ToJSON());
  return {{"tasks", tasks}, {"queryInfo", Queryinfo.ToJSON()}, {"resultInfo", Resultinfo.ToJSON()}};
}

base::Result<TaskListDTO> TaskListDTO::FromJSON(const nlohmann::json& j) {
  TaskListDTO list;
  for (const base::Status& s : {ExpectObject(j, "TaskListDTO"),
                                ReadRecords(j, "TaskListDTO", "tasks", "[]Task", &list.Tasks),
                                ReadRecord(j, "queryInfo", &list.Queryinfo),
                                ReadRecord(j, "resultInfo", &list.Resultinfo)}) {
    if (!s.ok()) return s.error();
  }
  return list;
}

}  // namespace ksvrsdk
