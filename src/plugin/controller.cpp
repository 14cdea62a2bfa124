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
  cv_.notify_all();
}

bool ActiveCalls::WaitIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, timeout, [this] { return active_ == 0; });
}

namespace {

class ShutdownReactor final : public grpc::ServerUnaryReactor {
 public:
  explicit ShutdownReactor(ShutdownSignal* signal) : signal_(signal) { Finish(grpc::Status::OK); }
  void OnDone() override {
    signal_->Request();
    delete this;
  }

 private:
  ShutdownSignal* signal_;
};

}  // namespace

grpc::ServerUnaryReactor* ControllerService::Shutdown(grpc::CallbackServerContext*, const Empty*,
                                                      Empty*) {
  return new ShutdownReactor(signal_);
}

grpc::Status StdioService::StreamStdio(grpc::ServerContext* context, const google::protobuf::Empty*,
                                       grpc::ServerWriter<StdioData>*) {
  // Cancellation is only observable by polling; shutdown wakes the wait at once.
  while (!context->IsCancelled()) {
    if (signal_->WaitFor(std::chrono::milliseconds(100))) break;
  }
  return grpc::Status::OK;
}

}  // namespace plugin
