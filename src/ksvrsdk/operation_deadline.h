// The time limit of the resource operation that runs on this thread, for the waits inside the
// dispatch that may outlast the first polls of a task.
#pragma once

#include <optional>

#include "ksvrsdk/http.h"

namespace ksvrsdk {

// Sets the deadline of this thread's operation for its lifetime and restores the one before.
class OperationDeadline {
 public:
  explicit OperationDeadline(Deadline until);
  ~OperationDeadline();
  OperationDeadline(const OperationDeadline&) = delete;
  OperationDeadline& operator=(const OperationDeadline&) = delete;

  // The deadline of the operation on this thread; none: the client's own limits only.
  static std::optional<Deadline> Current();

 private:
  std::optional<Deadline> before_;
};

}  // namespace ksvrsdk
