#include "plugin/serve.h"

#include <absl/synchronization/mutex.h>
#include <grpcpp/grpcpp.h>
#include <malloc.h>
#include <unistd.h>

#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "base/log.h"
#include "base/process_end.h"
#include "plugin/controller.h"
#include "plugin/handshake.h"
#include "plugin/host_watch.h"
#include "plugin/plugin_server.h"
#include "plugin/provider_service.h"
#include "plugin/reattach.h"
#include "plugin/tls.h"

namespace plugin {

namespace {

// Calls still in progress at shutdown get this long to answer; then the process ends anyway.
constexpr auto kShutdownGrace = std::chrono::milliseconds(200);

struct Credentials {
  std::shared_ptr<grpc::ServerCredentials> creds;  // none: plaintext
  std::string cert_base64;
};

// Mutual TLS with the host's one-time certificate as the only trusted client when the host
// sent one (PLUGIN_CLIENT_CERT), plaintext HTTP/2 otherwise.
base::Result<Credentials> serverCredentials() {
  const char* client_cert = std::getenv("PLUGIN_CLIENT_CERT");
  if (client_cert == nullptr || *client_cert == '\0') return Credentials{};
  auto identity = GenerateServerIdentity();
  if (!identity) return identity.error();
  grpc::SslServerCredentialsOptions options(
      GRPC_SSL_REQUEST_AND_REQUIRE_CLIENT_CERTIFICATE_AND_VERIFY);
  options.pem_root_certs = client_cert;
  options.pem_key_cert_pairs.push_back({identity->key_pem, identity->cert_pem});
  return Credentials{grpc::SslServerCredentials(options), identity->cert_der_base64};
}

// A plug-in process lives for one host command and runs a few calls at once: one heap arena
// instead of one per busy thread keeps its memory small, and the per-thread caches still serve
// most allocations without taking the arena's lock. Debian builds Abseil without NDEBUG, which
// leaves its mutex deadlock detector on: it would record the lock order of every mutex gRPC
// takes in one global graph, under one global lock.
void tuneRuntime() {
  mallopt(M_ARENA_MAX, 1);
  absl::SetMutexDeadlockDetectionMode(absl::OnDeadlockCycle::kIgnore);
}

bool writeLine(const std::string& line) {
  return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
         std::fflush(stdout) == 0;
}

// Ends the process without running destructors: the gRPC server's teardown and the static
// destructors cost more than the whole serving life of a short process, and with large values
// served the exit could wait on a gRPC executor thread past the host's grace.
[[noreturn]] void exitNow(const std::string& socket_path, int code) {
  unlink(socket_path.c_str());
  base::RunProcessEnd();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

// What differs between a plug-in the host starts and one started by hand for debugging.
struct Mode {
  bool debug = false;
  std::vector<std::string> provider_addresses;  // debug only
};

// In debug mode SIGINT and SIGTERM end the serving: they are blocked in every thread (threads
// started later inherit the mask) and one thread waits for them. Their actions are reset first,
// since a shell starts background jobs with SIGINT ignored, and an ignored signal is dropped.
void watchStopSignals(ShutdownSignal* shutdown) {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, shutdown] {
    int signal = 0;
    sigwait(&set, &signal);
    shutdown->Request();
  }).detach();
}

int serve(schema::ProtocolProviderFactory make_provider, const Mode& mode) {
  ShutdownSignal shutdown;
  if (mode.debug) watchStopSignals(&shutdown);
  tuneRuntime();
  std::signal(SIGPIPE, SIG_IGN);
  // A host's Ctrl-C reaches the plug-in too; the host asks it to stop through Stop instead.
  if (!mode.debug) std::signal(SIGINT, SIG_IGN);

  if (!mode.debug && !HasMagicCookie()) {
    std::fputs(std::string(kNotAPluginHostMessage).c_str(), stderr);
    return 1;
  }
  // The host, taken first: once the handshake line is out it may go at any moment.
  const pid_t host = getppid();
  const char* offered = std::getenv("PLUGIN_PROTOCOL_VERSIONS");
  int version = NegotiateProtocolVersion(offered != nullptr ? offered : "", {5});

  auto path = NewUnixSocketPath();
  if (!path) {
    base::Logf("[ERROR] {}", path.error().message());
    return 1;
  }
  auto creds = mode.debug ? base::Result<Credentials>(Credentials{}) : serverCredentials();
  if (!creds) {
    base::Logf("[ERROR] {}", creds.error().message());
    return 1;
  }

  ProviderService provider_service(std::move(make_provider));
  // Without its host the plug-in would live on and might still carry out a stalled change:
  // the work in flight ends as at the host's Stop, and the process with it. Called once at most:
  // it ends the process, whichever of the two signs comes first.
  const std::string socket_path = *path;
  std::atomic<bool> ending{false};
  auto host_gone = [&provider_service, &ending, socket_path](const char* how) {
    if (ending.exchange(true)) return;
    base::Logf("[WARN] the host {}: stopping the requests in flight and exiting", how);
    tfplugin5::Stop::Request request;
    tfplugin5::Stop::Response response;
    provider_service.Stop(nullptr, &request, &response);
    exitNow(socket_path, 1);
  };
  // A plug-in in debug mode serves one host command after another, each on a connection of its
  // own: a connection that closes is not the end there.
  PluginServer server(
      &provider_service, &shutdown,
      mode.debug ? std::function<void()>() : [host_gone] { host_gone("closed its connection"); });
  // The socket is made owner-only from the start in debug mode (see below). In plaintext the
  // socket listens before gRPC starts, which it does once the line is out.
  const mode_t umask_before = mode.debug ? umask(0077) : 0;
  const int listener = creds->creds ? -1 : ListenOnUnixSocket(*path);
  const bool started = creds->creds ? server.Start("unix:" + *path, creds->creds) : listener >= 0;
  if (mode.debug) umask(umask_before);
  if (!started) {
    base::Logf("[ERROR] cannot listen on {}", *path);
    unlink(path->c_str());
    return 1;
  }

  // Without TLS only the socket's mode keeps other local users from the provider (and the
  // credentials it is configured with): owner only.
  if (mode.debug && chmod(path->c_str(), 0600) != 0) {
    base::Logf("[ERROR] cannot restrict {} to its owner", *path);
    exitNow(*path, 1);
  }
  const std::string announcement =
      mode.debug ? DebugBanner(ReattachValue(mode.provider_addresses, getpid(), *path))
                 : HandshakeLine(version, *path, creds->cert_base64);
  if (!writeLine(announcement)) {
    base::Log("[ERROR] cannot write the handshake line");
    exitNow(*path, 1);
  }
  if (listener >= 0 && !server.StartOn(listener)) {
    base::Log("[ERROR] cannot start serving");
    exitNow(*path, 1);
  }
  // What the host needs only once connected, done while it connects. The host was taken before
  // the line went out, so a host gone since then is still noticed.
  WatchHost(host, [host_gone] { host_gone("process is gone"); });
  provider_service.Load();
  shutdown.Wait();
  // Every reply, the Shutdown reply included, has been sent once no call is in flight.
  server.Finish(kShutdownGrace);
  exitNow(*path, 0);
}

}  // namespace

int Serve(schema::ProtocolProviderFactory make_provider) {
  return serve(std::move(make_provider), Mode{});
}

int ServeDebug(schema::ProtocolProviderFactory make_provider,
               const std::vector<std::string>& provider_addresses) {
  return serve(std::move(make_provider), Mode{true, provider_addresses});
}

}  // namespace plugin
