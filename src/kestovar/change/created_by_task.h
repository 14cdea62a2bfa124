// The service's task of a create whose outcome was unknown, asked again later: its result names
// the object that create made, so another writer's object that looks alike is never taken for it.
#pragma once

#include <functional>
#include <string>

#include "base/result.h"
#include "ksvrsdk/ksvrsdk.h"

namespace kestovar {

// What the task of a create says now.
struct TaskFinding {
  enum class Kind {
    kNotKnown,  // the service no longer knows the task, or its result names nothing usable
    kRunning,   // not finished: the create may still be carried out
    kRefused,   // failed, or its result is a refusal: nothing was made
    kMade,      // finished: `name` is what the create made
  };
  Kind kind = Kind::kNotKnown;
  std::string name;
};

// Asks the service for task `task` and, once it is finished, for its result, of which `named`
// (the create's own, over an applied answer) gives the object's name. An error when either could
// not be read.
base::Result<TaskFinding> FindByTask(
    const ksvrsdk::Client& client, const std::string& task,
    const std::function<base::Result<std::string>(const ksvrsdk::Outcome&)>& named);

}  // namespace kestovar
