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
  bool Requested() const;
  // Waits until requested; false when `timeout` passes first.
  bool WaitFor(std::chrono::milliseconds timeout) const;
  void Wait() const;

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool requested_ = false;
};

class ControllerService final : public ::plugin::GRPCController::Service {
 public:
  explicit ControllerService(ShutdownSignal* signal) : signal_(signal) {}
  // Answers at once; the serving loop stops the server after the reply is out.
  grpc::Status Shutdown(grpc::ServerContext*, const Empty*, Empty*) override;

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
