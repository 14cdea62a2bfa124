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
  return {{"taskId", TaskID},
          {"taskStatusCode", TaskStatusCode},
          {"message", Message},
          {"resultUri", ResultURI}};
}

base::Result<Task> Task::FromJSON(const nlohmann::json& j) {
  Task t;
  for (base::Status s : {ExpectObject(j, "Task"), ReadString(j, "Task", "taskId", &t.TaskID),
                         ReadString(j, "Task", "taskStatusCode", &t.TaskStatusCode),
                         ReadString(j, "Task", "message", &t.Message),
                         ReadString(j, "Task", "resultUri", &t.ResultURI)}) {
    if (!s.ok()) return s.error();
  }
  return t;
}

nlohmann::ordered_json TaskListDTO::ToJSON() const {
  nlohmann::ordered_json tasks = nlohmann::ordered_json::array();
  for (const Task& t : Tasks) tasks.push_back(t.ToJSON());
  return {{"tasks", tasks}, {"queryInfo", Queryinfo.ToJSON()}, {"resultInfo", Resultinfo.ToJSON()}};
}

base::Result<TaskListDTO> TaskListDTO::FromJSON(const nlohmann::json& j) {
  if (auto s = ExpectObject(j, "TaskListDTO"); !s.ok()) return s.error();
  TaskListDTO list;
  if (j.is_null()) return list;
  if (const auto it = j.find("tasks"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) {
      return base::Error("json: cannot unmarshal " + std::string(it->type_name()) +
                         " into field TaskListDTO.tasks of type []Task");
    }
    for (const auto& item : *it) {
      auto task = Task::FromJSON(item);
      if (!task.ok()) return task.error();
      list.Tasks.push_back(std::move(task).value());
    }
  }
  if (const auto it = j.find("queryInfo"); it != j.end()) {
    auto q = QueryInfo::FromJSON(*it);
    if (!q.ok()) return q.error();
    list.Queryinfo = *q;
  }
  if (const auto it = j.find("resultInfo"); it != j.end()) {
    auto r = ResultInfo::FromJSON(*it);
    if (!r.ok()) return r.error();
    list.Resultinfo = *r;
  }
  return list;
}

}  // namespace ksvrsdk
