// The host's process-control services: GRPCController.Shutdown asks the process to exit,
// GRPCStdio.StreamStdio is an idle stream that ends when the call is cancelled or at shutdown,
// and grpc.health.v1.Health answers the host's health check. All are synchronous services, so
// the server needs no threads for callback services.
#pragma once

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <condition_variable>
#include <functional>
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

// Counts every call of the server from before its handler runs until its reply has been sent,
// through the server's process-wide hooks; installed once, before the server is built.
class CallsInFlight final : public grpc::Server::GlobalCallbacks {
 public:
  void PreSynchronousRequest(grpc::ServerContext*) override { calls_.Enter(); }
  void PostSynchronousRequest(grpc::ServerContext*) override { calls_.Leave(); }
  // Waits until every call has been answered; false when `timeout` passes first.
  bool WaitIdle(std::chrono::milliseconds timeout) const { return calls_.WaitIdle(timeout); }

 private:
  ActiveCalls calls_;
};

class ControllerService final : public ::plugin::GRPCController::Service {
 public:
  explicit ControllerService(ShutdownSignal* signal) : signal_(signal) {}
  // Raises the signal and answers; the process waits for this reply (see CallsInFlight) before
  // it exits.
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

// The host opens this stream once, right after it connects, and keeps it for the life of its
// connection: gRPC cancels it when the host's end of the connection closes. `host_gone` (when
// set) is called when the stream is cancelled before a shutdown was requested: the host went
// without closing the plug-in.
class StdioService final : public ::plugin::GRPCStdio::Service {
 public:
  StdioService(ShutdownSignal* signal, std::function<void()> host_gone)
      : signal_(signal), host_gone_(std::move(host_gone)) {}
  grpc::Status StreamStdio(grpc::ServerContext* context, const Empty*,
                           grpc::ServerWriter<StdioData>*) override;

 private:
  ShutdownSignal* signal_;
  std::function<void()> host_gone_;
};

}  // namespace plugin
