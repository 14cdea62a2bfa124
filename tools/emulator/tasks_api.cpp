/*
 * Serves the task list, a single task, its stored result and its deletion, choosing by the number
 * of path segments and the method. Reading a single task is what moves it towards its closing
 * status; listing tasks or fetching a result leaves the countdown alone.
 */
#include <algorithm>

#include "api.h"

namespace emulator {
namespace {

void listTasks(State& state, const Request& req, Response& res) {
  const auto offset = OffsetParam(req);
  if (!offset) {
    SendError(res, 400, kInvalidInput, "offset must be a non-negative integer");
    return;
  }
  const std::string query = req.Param("query");
  std::vector<const Task*> matches;
  for (const Task& task : state.tasks.All()) {
    if (query.empty() || task.id.find(query) != std::string::npos) matches.push_back(&task);
  }
  const auto total = static_cast<std::int64_t>(matches.size());
  // Clamping keeps the range within the matches. With 250 matches and a page size of 100, offset
  // 200 yields items 200 to 249, and offset 300 yields an empty page whose resultInfo still
  // carries the requested offset.
  const std::int64_t first = std::min(*offset, total);
  const std::int64_t last = std::min(total, first + state.config.page_size);
  Json tasks = Json::array();
  for (std::int64_t i = first; i < last; ++i) tasks.push_back(TaskJson(*matches[i]));
  SendJson(res, 200,
           Json{{"tasks", std::move(tasks)},
                {"queryInfo", QueryInfoJson(query, req.Param("sort"), state.config.page_size)},
                {"resultInfo", ResultInfoJson(total, *offset, last - first)}});
}

}  // namespace

void HandleTasks(State& state, const Request& req, const Segments& segments, Response& res) {
  if (segments.size() == 2 && req.method == "GET") {
    listTasks(state, req, res);
    return;
  }
  const bool result = segments.size() == 4 && segments[3] == "result";
  if (segments.size() != 3 && !result) {
    SendUnknownEndpoint(req, res);
    return;
  }
  Task* task = state.tasks.Find(segments[2]);
  if (req.method == "GET" && result) {
    if (task == nullptr) return SendNotFound(res, "Task");
    // Replays the status and body recorded for the change, so a failed change answers here with
    // its own error status.
    res.status = task->result_status;
    res.body = task->result_body;
    if (!task->result_content_type.empty()) {
      res.SetHeader("Content-Type", task->result_content_type);
    }
    if (!task->result_location.empty()) res.SetHeader("Location", task->result_location);
  } else if (req.method == "GET" && !result) {
    if (task == nullptr) return SendNotFound(res, "Task");
    SendJson(res, 200, TaskJson(*task));
    // Counted down only after the answer is built: with polls at 2, two reads say PENDING and the
    // third shows the closing status.
    if (task->pending_reads > 0) --task->pending_reads;
  } else if (req.method == "DELETE" && !result) {
    if (!state.tasks.Remove(segments[2])) return SendNotFound(res, "Task");
    SendNoContent(res);
  } else {
    SendUnknownEndpoint(req, res);
  }
}

}  // namespace emulator
