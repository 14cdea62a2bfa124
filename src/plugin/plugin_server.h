// The plug-in's gRPC server: the provider, controller, stdio and health services on one Unix
// socket, their calls served by a CallServer's threads.
#pragma once

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "goplugin.grpc.pb.h"
#include "health.grpc.pb.h"
#include "plugin/call_server.h"
#include "plugin/controller.h"
#include "plugin/provider_service.h"
#include "plugin/stdio_streams.h"
#include "tfplugin5.grpc.pb.h"

namespace plugin {

class PluginServer {
 public:
  // `host_gone` (when set) is called when the host's stdio stream is cancelled before a shutdown
  // was requested (see StdioStreams). The services must outlive the server.
  PluginServer(ProviderService* provider, ShutdownSignal* shutdown,
               std::function<void()> host_gone);
  // Shuts the server down at once, answered or not.
  ~PluginServer();
  PluginServer(const PluginServer&) = delete;
  PluginServer& operator=(const PluginServer&) = delete;

  // Listens on `address` ("unix:PATH") and serves; false when it cannot listen.
  bool Start(const std::string& address, std::shared_ptr<grpc::ServerCredentials> creds);
  // Serves, in plaintext, the connections that `listener`, a listening socket made by the
  // caller, accepts; the server takes it over. A plaintext plug-in listens before gRPC starts,
  // so the host is told the address without waiting for it (the host's connection waits in
  // the socket's queue meanwhile). False when the server cannot start.
  bool StartOn(int listener);
  // Ends the stdio streams and waits until every call has been answered; false when `grace`
  // passes first.
  bool Finish(std::chrono::milliseconds grace);

 private:
  bool build(grpc::ServerBuilder* builder);
  void acceptConnections();

  ProviderService* provider_;
  ControllerService controller_;
  HealthService health_;
  ShutdownSignal* shutdown_;
  std::function<void()> host_gone_;
  tfplugin5::Provider::AsyncService provider_async_;
  ::plugin::GRPCController::AsyncService controller_async_;
  ::plugin::GRPCStdio::AsyncService stdio_async_;
  ::grpc::health::v1::Health::AsyncService health_async_;
  std::unique_ptr<grpc::Server> server_;
  std::unique_ptr<CallServer> calls_;
  StdioStreams* stdio_ = nullptr;  // kept by calls_
  int listener_ = -1;              // StartOn's
  std::thread acceptor_;
};

}  // namespace plugin
