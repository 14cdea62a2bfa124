/*
 * Runs the plug-in's gRPC server on a unix socket and talks to it through real client stubs, as a
 * host would. A provider whose reads block lets the tests show that twenty calls run together and
 * that Stop still gets in while reads hold their threads. Other tests use the stdio stream to tell
 * a vanished host from an orderly shutdown, and start a server on a socket that was already
 * listening.
 */
#include "plugin/plugin_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "plugin/handshake.h"
#include "plugin/wire/msgpack_codec.h"

namespace {

using schema::Type;
using schema::Value;
using std::chrono::seconds;

// Both the size of a batch of reads and the count at which BlockingProvider lets a batch go.
constexpr int kReads = 20;

// The type implied by this block has to match the object type with which read() encodes its state.
schema::Block blockingThingBlock() {
  schema::Block b;
  b.attributes = {{"id", Type::String(), "", true}};
  return b;
}

// Each ReadResource blocks until Stop, or until kReads reads are blocked at once (the server
// runs them all at the same time), with a deadline so that a server that cannot fails the test
// instead of hanging it.
class BlockingProvider final : public schema::ProtocolProvider {
 public:
  // Atomic because a test reads it without mu_. Writes happen under mu_, so the load, max and
  // store cannot lose an update.
  std::atomic<int> most_at_once{0};

  schema::GetSchemaResponse GetSchema() override {
    schema::GetSchemaResponse r;
    r.resource_schemas["test_thing"].block = blockingThingBlock();
    return r;
  }
  schema::PrepareProviderConfigResponse PrepareProviderConfig(const Value&) override { return {}; }
  schema::Diagnostics ValidateResourceTypeConfig(const std::string&, const Value&) override {
    return {};
  }
  schema::Diagnostics ValidateDataSourceConfig(const std::string&, const Value&) override {
    return {};
  }
  schema::UpgradeResourceStateResponse UpgradeResourceState(const std::string&, int64_t,
                                                            const Value& state) override {
    return {state, {}};
  }
  schema::Diagnostics Configure(const std::string&, const Value&) override { return {}; }
  schema::ReadResourceResponse ReadResource(const schema::ReadResourceRequest& r) override {
    std::unique_lock<std::mutex> lock(mu_);
    // inside_ counts the reads that have entered and does not go down when they leave.
    most_at_once = std::max(most_at_once.load(), ++inside_);
    cv_.notify_all();
    // Waiting gives up mu_, which lets further reads enter. The condition is == and not >=, so
    // that after a first batch of 20 the next 19 reads, which raise the count to 39, stay blocked
    // until Stop.
    const bool released =
        cv_.wait_for(lock, seconds(10), [this] { return stopped_ || inside_ == kReads; });
    schema::ReadResourceResponse out{r.current_state, "", {}};
    // A timeout reaches the test as a diagnostic in the reply, which is why the tests count
    // diagnostics.
    if (!released) out.diagnostics.push_back(schema::ErrorDiagnostic("not released", ""));
    return out;
  }
  schema::PlanResourceChangeResponse PlanResourceChange(
      const schema::PlanResourceChangeRequest&) override {
    return {};
  }
  schema::ApplyResourceChangeResponse ApplyResourceChange(
      const schema::ApplyResourceChangeRequest&) override {
    return {};
  }
  schema::ImportResourceStateResponse ImportResourceState(const std::string&,
                                                          const std::string&) override {
    return {};
  }
  schema::ReadDataSourceResponse ReadDataSource(const std::string&, const Value&) override {
    return {};
  }
  std::string Stop() override {
    std::lock_guard<std::mutex> lock(mu_);
    // Stays set, so later reads return at once. Setting it under mu_ keeps a waiter from missing
    // it between its check and its sleep.
    stopped_ = true;
    cv_.notify_all();
    return "";
  }
  // Waits until `n` reads are blocked at once.
  bool WaitInside(int n) {
    std::unique_lock<std::mutex> lock(mu_);
    // Counts reads since the provider was made, and gives false after ten seconds.
    return cv_.wait_for(lock, seconds(10), [&] { return inside_ >= n; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int inside_ = 0;
  bool stopped_ = false;
};

// The plug-in's server on a socket of its own, with a client channel to it.
class PluginServerTest : public testing::Test {
 protected:
  PluginServerTest() {
    // The process id and the test name keep tests that run side by side off each other's socket.
    const std::string address = "unix:" + testing::TempDir() + "plugin_server_" +
                                std::to_string(getpid()) + "_" +
                                testing::UnitTest::GetInstance()->current_test_info()->name();
    // EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(server_.Start(address, grpc::InsecureServerCredentials()));
    channel_ = grpc::CreateChannel(address, grpc::InsecureChannelCredentials());
    provider_stub_ = tfplugin5::Provider::NewStub(channel_);
    controller_stub_ = plugin::GRPCController::NewStub(channel_);
    stdio_stub_ = plugin::GRPCStdio::NewStub(channel_);
  }

  tfplugin5::ReadResource::Response read() {
    tfplugin5::ReadResource::Request req;
    req.set_type_name("test_thing");
    auto bytes = plugin::wire::EncodeMsgpack(Value::Object({{"id", Value::String("x")}}),
                                             Type::Object({{"id", Type::String()}}));
    req.mutable_current_state()->set_msgpack(*bytes);
    tfplugin5::ReadResource::Response resp;
    grpc::ClientContext ctx;
    EXPECT_TRUE(provider_stub_->ReadResource(&ctx, req, &resp).ok());
    return resp;
  }

  // A call that is answered at once.
  void metadata() {
    grpc::ClientContext ctx;
    tfplugin5::ProviderMetadata::Response resp;
    EXPECT_TRUE(provider_stub_->GetMetadata(&ctx, {}, &resp).ok());
  }

  void shutdown() {
    grpc::ClientContext ctx;
    plugin::Empty in, out;
    EXPECT_TRUE(controller_stub_->Shutdown(&ctx, in, &out).ok());
  }

  // Declaration order matters. server_ is given service_ and signal_, and its callback uses the
  // promise and the counter, so these come first: they are built before the server and destroyed
  // after it.
  std::shared_ptr<BlockingProvider> provider_ = std::make_shared<BlockingProvider>();
  plugin::ProviderService service_{provider_};
  plugin::ShutdownSignal signal_;
  std::promise<void> host_gone_;
  std::atomic<int> host_gone_calls_{0};
  plugin::PluginServer server_{&service_, &signal_, [this] {
                                 // A promise can be set only once and a second set_value would
                                 // throw. The counter guards that and also lets a test check that
                                 // no call came.
                                 if (host_gone_calls_++ == 0) host_gone_.set_value();
                               }};
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<tfplugin5::Provider::Stub> provider_stub_;
  std::unique_ptr<plugin::GRPCController::Stub> controller_stub_;
  std::unique_ptr<plugin::GRPCStdio::Stub> stdio_stub_;
};

TEST_F(PluginServerTest, BlockingCallsRunAtOnceAndStopStillGetsThrough) {
  std::vector<std::future<tfplugin5::ReadResource::Response>> reads;
  // launch::async gives each read a thread of its own; deferred reads would run one by one at
  // get() and the count would not reach 20 in time.
  for (int i = 0; i < kReads; ++i)
    reads.push_back(std::async(std::launch::async, [this] { return read(); }));
  for (auto& r : reads) EXPECT_EQ(r.get().diagnostics_size(), 0);
  EXPECT_EQ(provider_->most_at_once, kReads);

  // Reads blocked on every serving thread there is so far: Stop is still taken and releases them.
  std::vector<std::future<tfplugin5::ReadResource::Response>> stalled;
  for (int i = 0; i < kReads - 1; ++i)
    stalled.push_back(std::async(std::launch::async, [this] { return read(); }));
  // The 20 reads of the first batch and the 19 new ones make 39.
  ASSERT_TRUE(provider_->WaitInside(2 * kReads - 1));
  grpc::ClientContext ctx;
  tfplugin5::Stop::Response stop;
  ASSERT_TRUE(provider_stub_->Stop(&ctx, {}, &stop).ok());
  // No diagnostics means that Stop released the reads and not their ten-second limit.
  for (auto& r : stalled) EXPECT_EQ(r.get().diagnostics_size(), 0);
}

TEST_F(PluginServerTest, StdioStreamCancelledByTheHostMeansItIsGone) {
  grpc::ClientContext ctx;
  auto stream = stdio_stub_->StreamStdio(&ctx, {});
  // The stream is open once the server has its call: a call after it on the same connection
  // is answered only after.
  metadata();
  ctx.TryCancel();
  EXPECT_EQ(host_gone_.get_future().wait_for(seconds(10)), std::future_status::ready);
}

TEST_F(PluginServerTest, ShutdownEndsTheStdioStreamWithoutHostGoneAndWaitsForReplies) {
  grpc::ClientContext ctx;
  auto stream = stdio_stub_->StreamStdio(&ctx, {});
  metadata();
  shutdown();
  signal_.Wait();
  EXPECT_TRUE(server_.Finish(std::chrono::milliseconds(5000)));
  plugin::StdioData data;
  // The stream ends without data and with an OK status, where a cancelled one would report an
  // error.
  EXPECT_FALSE(stream->Read(&data));
  EXPECT_TRUE(stream->Finish().ok());
  EXPECT_EQ(host_gone_calls_, 0);
}

// A plaintext plug-in announces its socket before gRPC runs: a host that dials at once waits in
// the socket's queue and is served once the server starts, and later connections are too.
TEST(PluginServerOnListener, ServesConnectionsMadeBeforeItStartedAndAfter) {
  const std::string path = testing::TempDir() + "plugin_listener_" + std::to_string(getpid());
  const int listener = plugin::ListenOnUnixSocket(path);
  ASSERT_GE(listener, 0);
  auto metadata = [&path] {
    auto stub = tfplugin5::Provider::NewStub(
        grpc::CreateChannel("unix:" + path, grpc::InsecureChannelCredentials()));
    grpc::ClientContext ctx;
    // Without this the call could fail at once when the connection is not ready; the deadline
    // bounds the wait.
    ctx.set_wait_for_ready(true);
    ctx.set_deadline(std::chrono::system_clock::now() + seconds(10));
    tfplugin5::ProviderMetadata::Response resp;
    // The one resource is test_thing, so the answer reflects the provider's schema and is not just
    // an empty reply.
    return stub->GetMetadata(&ctx, {}, &resp).ok() && resp.resources_size() == 1;
  };
  auto early = std::async(std::launch::async, metadata);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the early call has dialled

  // These stand outside the block because the server is given pointers to them and must be gone
  // first.
  plugin::ProviderService service(std::make_shared<BlockingProvider>());
  plugin::ShutdownSignal signal;
  {
    plugin::PluginServer server(&service, &signal, nullptr);
    ASSERT_TRUE(server.StartOn(listener));
    EXPECT_TRUE(early.get());
    EXPECT_TRUE(metadata());
  }  // ends its accept loop
  unlink(path.c_str());
}

}  // namespace
