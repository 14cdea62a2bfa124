/*
 * A flag and a counter, each guarded by its own mutex and condition variable, let threads block
 * until shutdown is requested or until no call is running. The shutdown call sets the flag; the
 * health check touches neither.
 */
#include "plugin/controller.h"

namespace plugin {

void ShutdownSignal::Request() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    requested_ = true;
  }
  cv_.notify_all();
}

bool ShutdownSignal::WaitFor(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  // The predicate is tested before waiting, so an earlier request returns true at once, and a
  // spurious wake-up resumes the wait.
  return cv_.wait_for(lock, timeout, [this] { return requested_; });
}

void ShutdownSignal::Wait() const {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [this] { return requested_; });
}

void ActiveCalls::Enter() {
  std::lock_guard<std::mutex> lock(mu_);
  ++active_;
}

void ActiveCalls::Leave() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    --active_;
  }
  // Notifies at every decrement; WaitIdle tests the count again, so going from 2 to 1 leaves it
  // waiting.
  cv_.notify_all();
}

bool ActiveCalls::WaitIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, timeout, [this] { return active_ == 0; });
}

grpc::Status ControllerService::Shutdown(grpc::ServerContext*, const Empty*, Empty*) {
  signal_->Request();
  return grpc::Status::OK;
}

grpc::Status HealthService::Check(grpc::ServerContext*,
                                  const ::grpc::health::v1::HealthCheckRequest* req,
                                  ::grpc::health::v1::HealthCheckResponse* resp) {
  if (!req->service().empty() && req->service() != "plugin") {
    return grpc::Status(grpc::StatusCode::NOT_FOUND, "unknown service");
  }
  resp->set_status(::grpc::health::v1::HealthCheckResponse::SERVING);
  return grpc::Status::OK;
}

}  // namespace plugin
