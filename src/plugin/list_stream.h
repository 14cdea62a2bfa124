// Provider.ListResource on a CallServer: the provider's events are written one at a time, the
// handler's thread waiting for each write (another serving thread takes its event).
#pragma once

#include "plugin/call_server.h"
#include "plugin/provider_service.h"
#include "tfplugin5.grpc.pb.h"

namespace plugin {

class ListStreams final : public Method {
 public:
  ListStreams(CallServer* server, tfplugin5::Provider::AsyncService* service,
              const ProviderService* provider)
      : server_(server), service_(service), provider_(provider) {}

  // Asks gRPC for the next call.
  void AwaitCall();

 private:
  class Call;

  CallServer* server_;
  tfplugin5::Provider::AsyncService* service_;
  const ProviderService* provider_;
};

}  // namespace plugin
