/*
 * Builds one gRPC server with four asynchronous services and hands its completion queue to a
 * CallServer that drives the calls. Start lets gRPC listen by itself, while StartOn accepts
 * connections on its own thread and passes their descriptors to the server; both go through build.
 * Finish drains the calls and needs an earlier successful start, because build sets the pointers
 * it uses.
 */
#include "plugin/plugin_server.h"

#include <grpcpp/server_posix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "plugin/list_stream.h"
#include "plugin/unary_call.h"

namespace plugin {

namespace {

// 256 * 2^20 = 268,435,456 bytes, used for both directions; gRPC's default limit of 4 MiB for
// received messages would refuse large schemas and states.
constexpr int kMaxMessageBytes = 256 << 20;

// Every method of the provider service; a method not awaited would leave its calls unanswered.
void serveProvider(CallServer* server, tfplugin5::Provider::AsyncService* s, ProviderService* p) {
  using A = tfplugin5::Provider::AsyncService;
  using P = ProviderService;
  ServeUnary(server, s, &A::RequestGetMetadata, p, &P::GetMetadata);
  ServeUnary(server, s, &A::RequestGetSchema, p, &P::GetSchema);
  ServeUnary(server, s, &A::RequestPrepareProviderConfig, p, &P::PrepareProviderConfig);
  ServeUnary(server, s, &A::RequestValidateResourceTypeConfig, p, &P::ValidateResourceTypeConfig);
  ServeUnary(server, s, &A::RequestValidateDataSourceConfig, p, &P::ValidateDataSourceConfig);
  ServeUnary(server, s, &A::RequestUpgradeResourceState, p, &P::UpgradeResourceState);
  ServeUnary(server, s, &A::RequestGetResourceIdentitySchemas, p, &P::GetResourceIdentitySchemas);
  ServeUnary(server, s, &A::RequestUpgradeResourceIdentity, p, &P::UpgradeResourceIdentity);
  ServeUnary(server, s, &A::RequestConfigure, p, &P::Configure);
  ServeUnary(server, s, &A::RequestReadResource, p, &P::ReadResource);
  ServeUnary(server, s, &A::RequestPlanResourceChange, p, &P::PlanResourceChange);
  ServeUnary(server, s, &A::RequestApplyResourceChange, p, &P::ApplyResourceChange);
  ServeUnary(server, s, &A::RequestImportResourceState, p, &P::ImportResourceState);
  ServeUnary(server, s, &A::RequestReadDataSource, p, &P::ReadDataSource);
  ServeUnary(server, s, &A::RequestStop, p, &P::Stop);
  ServeUnary(server, s, &A::RequestGetFunctions, p, &P::GetFunctions);
  ServeUnary(server, s, &A::RequestCallFunction, p, &P::CallFunction);
  ServeUnary(server, s, &A::RequestMoveResourceState, p, &P::MoveResourceState);
  ServeUnary(server, s, &A::RequestValidateListResourceConfig, p, &P::ValidateListResourceConfig);
  // Calls hold a plain pointer to this object. Moving the unique_ptr into Keep does not move the
  // object itself, so that pointer stays valid.
  auto list = std::make_unique<ListStreams>(server, s, p);
  list->AwaitCall();
  server->Keep(std::move(list));
}

}  // namespace

// Nothing runs yet. The controller gets the same shutdown signal that build later gives to the
// stdio streams.
PluginServer::PluginServer(ProviderService* provider, ShutdownSignal* shutdown,
                           std::function<void()> host_gone)
    : provider_(provider),
      controller_(shutdown),
      shutdown_(shutdown),
      host_gone_(std::move(host_gone)) {}

// The order matters: the acceptor thread uses server_, so it is joined first, and gRPC wants the
// server shut down before its completion queue, which went to calls_.
PluginServer::~PluginServer() {
  if (listener_ >= 0) {
    shutdown(listener_, SHUT_RDWR);  // ends the accept loop's wait
    // Not joinable when build failed in StartOn; the listener is still closed then.
    if (acceptor_.joinable()) acceptor_.join();
    close(listener_);
  }
  // A deadline of now cancels the calls still running instead of waiting for them.
  if (server_) server_->Shutdown(std::chrono::system_clock::now());
  calls_.reset();
}

bool PluginServer::Start(const std::string& address,
                         std::shared_ptr<grpc::ServerCredentials> creds) {
  grpc::ServerBuilder builder;
  builder.AddListeningPort(address, std::move(creds));
  return build(&builder);
}

bool PluginServer::StartOn(int listener) {
  // Stored before anything can fail, so the destructor closes the socket even when build returns
  // false.
  listener_ = listener;
  grpc::ServerBuilder builder;
  if (!build(&builder)) return false;
  // Started after build, since the thread hands connections to server_.
  acceptor_ = std::thread([this] { acceptConnections(); });
  return true;
}

void PluginServer::acceptConnections() {
  for (;;) {
    // gRPC polls the descriptor itself and needs it non-blocking. Setting close-on-exec in the
    // same call leaves no gap in which a child process could inherit it.
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      grpc::AddInsecureChannelFromFd(server_.get(), fd);
    } else if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // until a descriptor frees
    } else if (errno != EINTR && errno != ECONNABORTED) {
      return;  // the listener was shut down
    }
  }
}

bool PluginServer::build(grpc::ServerBuilder* builder) {
  builder->RegisterService(&provider_async_);
  builder->RegisterService(&controller_async_);
  builder->RegisterService(&stdio_async_);
  builder->RegisterService(&health_async_);
  builder->SetMaxReceiveMessageSize(kMaxMessageBytes);
  builder->SetMaxSendMessageSize(kMaxMessageBytes);
  // The queue has to be added before BuildAndStart, and calls can be requested only after it.
  auto queue = builder->AddCompletionQueue();
  server_ = builder->BuildAndStart();
  if (!server_) return false;
  calls_ = std::make_unique<CallServer>(std::move(queue));
  CallServer* calls = calls_.get();
  serveProvider(calls, &provider_async_, provider_);
  ServeUnary(calls, &controller_async_, &::plugin::GRPCController::AsyncService::RequestShutdown,
             &controller_, &ControllerService::Shutdown);
  ServeUnary(calls, &health_async_, &::grpc::health::v1::Health::AsyncService::RequestCheck,
             &health_, &HealthService::Check);
  auto stdio = std::make_unique<StdioStreams>(calls, &stdio_async_, shutdown_, host_gone_);
  // Kept for Finish, as ownership goes to `calls` below.
  stdio_ = stdio.get();
  stdio->AwaitCall();
  calls->Keep(std::move(stdio));
  // Comes last, when the methods of all four services have been set up on the queue.
  calls->Start();
  return true;
}

bool PluginServer::Finish(std::chrono::milliseconds grace) {
  // An open stdio stream would count as an unanswered call, so the streams end before the wait.
  stdio_->EndAll();
  return calls_->WaitIdle(grace);
}

}  // namespace plugin
