// Asynchronous tasks: the asynchronous mode and the tasks that changes run under it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "http_util.h"

namespace emulator {

struct AsyncMode {
  bool enabled = false;
  std::int64_t polls = 0;          // reads answered PENDING before `final`
  std::string final = "COMPLETE";  // COMPLETE, ERROR or IN_PROCESS (never completes)
};

bool IsTaskFinalStatus(const std::string& status);

struct Task {
  std::string id;
  std::int64_t pending_reads = 0;
  std::string final;
  int result_status = 0;
  std::string result_body;
  std::string result_content_type;
  std::string result_location;  // the change's "Location" header, if any
};

class Tasks {
 public:
  // Records the outcome of a change run under `mode`; returns the new task's identifier.
  std::string Create(const AsyncMode& mode, int status, std::string body, std::string content_type);
  Task* Find(const std::string& id);
  bool Remove(const std::string& id);
  const std::vector<Task>& All() const { return tasks_; }
  void Clear() { tasks_.clear(); }
  // Every task still pending or in process reads COMPLETE from now on (its change was carried
  // out when it was made).
  void FinishUnfinished();

 private:
  std::vector<Task> tasks_;
};

// The task as the service sends it.
Json TaskJson(const Task& task);

}  // namespace emulator
