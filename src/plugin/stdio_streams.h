// GRPCStdio.StreamStdio on a CallServer: the host opens this stream once, right after it
// connects, and keeps it for the life of its connection; nothing is ever written to it. gRPC
// cancels it when the host's end of the connection closes: `host_gone` (when set) is then called,
// unless a shutdown was requested first. At shutdown EndAll ends the open streams with an OK
// status.
#pragma once

#include <functional>
#include <mutex>
#include <set>

#include "goplugin.grpc.pb.h"
#include "plugin/call_server.h"
#include "plugin/controller.h"

namespace plugin {

class StdioStreams final : public Method {
 public:
  StdioStreams(CallServer* server, ::plugin::GRPCStdio::AsyncService* service,
               ShutdownSignal* signal, std::function<void()> host_gone)
      : server_(server), service_(service), signal_(signal), host_gone_(std::move(host_gone)) {}

  // Asks gRPC for the next stream.
  void AwaitCall();
  // Ends every open stream; each counts as a call in flight until its end has been sent.
  void EndAll();

 private:
  class Stream;

  CallServer* server_;
  ::plugin::GRPCStdio::AsyncService* service_;
  ShutdownSignal* signal_;
  std::function<void()> host_gone_;
  std::mutex mu_;
  std::set<Stream*> open_;
};

}  // namespace plugin
