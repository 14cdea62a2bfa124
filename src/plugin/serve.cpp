#include "plugin/serve.h"

#include <grpcpp/grpcpp.h>
#include <grpcpp/health_check_service_interface.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "base/log.h"
#include "plugin/controller.h"
#include "plugin/handshake.h"
#include "plugin/provider_service.h"
#include "plugin/tls.h"

namespace plugin {

namespace {

constexpr int kMaxMessageBytes = 256 << 20;
// Provider calls still in progress at shutdown get this long to finish.
constexpr auto kShutdownGrace = std::chrono::milliseconds(200);
// Replies already answered get this long to be sent before the rest is cancelled.
constexpr auto kDrainTime = std::chrono::milliseconds(100);
// Beyond this a handler that ignores cancellation no longer holds up the exit.
constexpr auto kShutdownLimit = std::chrono::milliseconds(1000);

struct Credentials {
  std::shared_ptr<grpc::ServerCredentials> creds;
  std::string cert_base64;
};

// Mutual TLS with the host's one-time certificate as the only trusted client when the host
// sent one (PLUGIN_CLIENT_CERT), plaintext HTTP/2 otherwise.
base::Result<Credentials> serverCredentials() {
  const char* client_cert = std::getenv("PLUGIN_CLIENT_CERT");
  if (client_cert == nullptr || *client_cert == '\0') {
    return Credentials{grpc::InsecureServerCredentials(), ""};
  }
  auto identity = GenerateServerIdentity();
  if (!identity) return identity.error();
  grpc::SslServerCredentialsOptions options(
      GRPC_SSL_REQUEST_AND_REQUIRE_CLIENT_CERTIFICATE_AND_VERIFY);
  options.pem_root_certs = client_cert;
  options.pem_key_cert_pairs.push_back({identity->key_pem, identity->cert_pem});
  return Credentials{grpc::SslServerCredentials(options), identity->cert_der_base64};
}

bool writeLine(const std::string& line) {
  return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
         std::fflush(stdout) == 0;
}

// Lets the replies of calls that have just answered go out, then cancels what is left. Runs on a
// thread of its own so that a handler ignoring cancellation cannot hold up the exit.
void drainServer(grpc::Server* server) {
  auto done = std::make_shared<ShutdownSignal>();
  std::thread([server, done] {
    server->Shutdown(std::chrono::system_clock::now() + kDrainTime);
    done->Request();
  }).detach();
  done->WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(kShutdownLimit));
}

// Ends the process without running destructors: the gRPC server's teardown and the static
// destructors cost more than the whole serving life of a short process, and with large values
// served the exit could wait on a gRPC executor thread past the host's grace.
[[noreturn]] void exitNow(const std::string& socket_path, int code) {
  unlink(socket_path.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

}  // namespace

int Serve(std::shared_ptr<schema::ProtocolProvider> provider) {
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);

  if (!HasMagicCookie()) {
    std::fputs(std::string(kNotAPluginHostMessage).c_str(), stderr);
    return 1;
  }
  const char* offered = std::getenv("PLUGIN_PROTOCOL_VERSIONS");
  int version = NegotiateProtocolVersion(offered != nullptr ? offered : "", {5});

  auto path = NewUnixSocketPath();
  if (!path) {
    base::Logf("[ERROR] {}", path.error().message());
    return 1;
  }
  auto creds = serverCredentials();
  if (!creds) {
    base::Logf("[ERROR] {}", creds.error().message());
    return 1;
  }

  ShutdownSignal shutdown;
  ProviderService provider_service(std::move(provider));
  ControllerService controller(&shutdown);
  StdioService stdio(&shutdown);

  grpc::EnableDefaultHealthCheckService(true);
  grpc::ServerBuilder builder;
  builder.AddListeningPort("unix:" + *path, creds->creds);
  builder.RegisterService(&provider_service);
  builder.RegisterService(&controller);
  builder.RegisterService(&stdio);
  builder.SetMaxReceiveMessageSize(kMaxMessageBytes);
  builder.SetMaxSendMessageSize(kMaxMessageBytes);
  std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
  if (!server) {
    base::Logf("[ERROR] cannot listen on {}", *path);
    unlink(path->c_str());
    return 1;
  }
  server->GetHealthCheckService()->SetServingStatus("plugin", true);

  if (!writeLine(HandshakeLine(version, *path, creds->cert_base64))) {
    base::Log("[ERROR] cannot write the handshake line");
    exitNow(*path, 1);
  }
  shutdown.Wait();
  // The host shuts down once every call it made has answered; only calls still in progress
  // need their grace and a moment for their replies to go out.
  if (!provider_service.WaitIdle(std::chrono::milliseconds(0))) {
    provider_service.WaitIdle(kShutdownGrace);
    drainServer(server.get());
  }
  exitNow(*path, 0);
}

}  // namespace plugin
