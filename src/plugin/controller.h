// The host's process-control services: GRPCController.Shutdown asks the process to exit, and
// GRPCStdio.StreamStdio is an idle stream that ends when the call is cancelled or at shutdown.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "goplugin.grpc.pb.h"

namespace plugin {

// A one-way latch: set once, waited on by the serving loop and the open streams.
class ShutdownSignal {
 public:
  void Request();
  // Waits until requested; false when `timeout` passes first.
  bool WaitFor(std::chrono::milliseconds timeout) const;
  void Wait() const;

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool requested_ = false;
};

// Calls in progress, so that shutdown can give them a moment to finish.
class ActiveCalls {
 public:
  void Enter();
  void Leave();
  // Waits until no call is in progress; false when `timeout` passes first.
  bool WaitIdle(std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  int active_ = 0;
};

class ActiveCall {
 public:
  explicit ActiveCall(ActiveCalls* calls) : calls_(calls) { calls_->Enter(); }
  ~ActiveCall() { calls_->Leave(); }
  ActiveCall(const ActiveCall&) = delete;
  ActiveCall& operator=(const ActiveCall&) = delete;

 private:
  ActiveCalls* calls_;
};

class ControllerService final : public ::plugin::GRPCController::CallbackService {
 public:
  explicit ControllerService(ShutdownSignal* signal) : signal_(signal) {}
  // Answers at once and raises the signal only once the reply is fully sent, so stopping the
  // server cannot cut it off.
  grpc::ServerUnaryReactor* Shutdown(grpc::CallbackServerContext*, const Empty*, Empty*) override;

 private:
  ShutdownSignal* signal_;
};

class StdioService final : public ::plugin::GRPCStdio::Service {
 public:
  explicit StdioService(ShutdownSignal* signal) : signal_(signal) {}
  grpc::Status StreamStdio(grpc::ServerContext* context, const google::protobuf::Empty*,
                           grpc::ServerWriter<StdioData>*) override;

 private:
  ShutdownSignal* signal_;
};

}  // namespace plugin
