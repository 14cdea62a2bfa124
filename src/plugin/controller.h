// The host's process-control calls: GRPCController.Shutdown asks the process to exit and
// grpc.health.v1.Health answers the host's health check (GRPCStdio is in stdio_streams.h).
#pragma once

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "goplugin.grpc.pb.h"
#include "health.grpc.pb.h"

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

class ControllerService final : public ::plugin::GRPCController::Service {
 public:
  explicit ControllerService(ShutdownSignal* signal) : signal_(signal) {}
  // Raises the signal and answers; the process waits for this reply before it exits.
  grpc::Status Shutdown(grpc::ServerContext*, const Empty*, Empty*) override;

 private:
  ShutdownSignal* signal_;
};

// Serving for the whole server ("") and for the service the host asks about ("plugin");
// NOT_FOUND for any other name, as the standard health service answers.
class HealthService final : public ::grpc::health::v1::Health::Service {
 public:
  grpc::Status Check(grpc::ServerContext*, const ::grpc::health::v1::HealthCheckRequest* req,
                     ::grpc::health::v1::HealthCheckResponse* resp) override;
};

}  // namespace plugin
