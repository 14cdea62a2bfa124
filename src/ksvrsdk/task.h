// Asynchronous tasks of the service and the tasks service.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "ksvrsdk/common.h"
#include "ksvrsdk/http.h"
#include "ksvrsdk/listing.h"

namespace ksvrsdk {

class Client;

// A task identifier, as in the "X-Task-Id" header and the "taskId" key.
struct TaskID {
  std::string id;

  // "tasks/<id>"
  std::string URI() const;
  // "tasks/<id>/result"
  std::string ResultURI() const;
};

struct Task {
  std::string TaskID;
  std::string TaskStatusCode;  // "PENDING", "IN_PROCESS", "COMPLETE" or "ERROR"
  std::string Message;
  std::string ResultURI;  // relative to the versioned API root

  nlohmann::ordered_json ToJSON() const;
  static base::Result<Task> FromJSON(const nlohmann::json& j);
};

struct TaskListDTO {
  std::vector<Task> Tasks;
  QueryInfo Queryinfo;
  ResultInfo Resultinfo;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<TaskListDTO> FromJSON(const nlohmann::json& j);
};

// "tasks?sort=NAME&query=<query>&offset=<offset>", or "tasks?offset=<offset>" for an empty
// query; the query is inserted unchanged.
std::string TasksQueryURI(const std::string& query, int64_t offset);

struct FoundTask {
  Task task;  // empty after an error answer
  Outcome outcome;
};

class TasksService {
 public:
  explicit TasksService(Client& client) : client_(client) {}

  FoundTask Find(const TaskID& id) const;
  // Raw fetches of a task's result: the answer as it came, not checked, body unread.
  base::Result<ResponsePtr> FindResult(const TaskID& id) const;
  base::Result<ResponsePtr> FindResultByTask(const Task& task) const;
  Outcome Delete(const TaskID& id) const;
  Page<Task> SelectWithOffset(const std::string& query, int64_t offset) const;
  // All pages from offset 0. A page that fails with status 500 or higher is asked for again
  // after a 5-second pause, at most 4 times in the whole listing; any other failure, and a page
  // that would not move the offset forward, ends the listing with the tasks gathered so far.
  Listing<Task> Select(const std::string& query) const;

 private:
  Client& client_;
};

}  // namespace ksvrsdk
