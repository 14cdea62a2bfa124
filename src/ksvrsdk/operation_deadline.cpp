/*
 * Keeps the deadline per thread; each object saves the previous value, so nested ones must end in
 * reverse order.
 */
#include "ksvrsdk/operation_deadline.h"

namespace ksvrsdk {
namespace {

thread_local std::optional<Deadline> t_deadline;

}  // namespace

OperationDeadline::OperationDeadline(Deadline until) : before_(t_deadline) { t_deadline = until; }

OperationDeadline::~OperationDeadline() { t_deadline = before_; }

std::optional<Deadline> OperationDeadline::Current() { return t_deadline; }

}  // namespace ksvrsdk
