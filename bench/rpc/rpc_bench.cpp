// Microseconds per call of the provider service's value-carrying methods, over a loopback gRPC
// channel on a Unix socket to a server in the same process, with a record-sized payload and a
// provider that answers at once (so the time is the plug-in's: gRPC, the wire codecs and the
// value model). Each method runs with 1 caller and with 10 at once (the host's default
// parallelism), against the plug-in's server and, as the floor it replaced, gRPC's synchronous
// server over the same service; and, on the plug-in's server, through the resource framework
// with kestovar_record's schema and operations that answer from the request instead of the
// service (`framework:1`: plan, keep-form, settle and ResourceData in the loop). CPU time is the
// whole process's: client and server.
#include <absl/synchronization/mutex.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "kestovar/resources/resource_kestovar_record.h"
#include "plugin/controller.h"
#include "plugin/plugin_server.h"
#include "plugin/wire/msgpack_codec.h"
#include "schema/framework/provider.h"

namespace {

using schema::Type;
using schema::Value;

schema::Block recordBlock() {
  schema::Block b;
  b.attributes = {{"id", Type::String(), "", false, false, true},
                  {"zone", Type::String(), "", true},
                  {"name", Type::String(), "", true},
                  {"type", Type::String(), "", true},
                  {"ttl", Type::Number(), "", false, true, true},
                  {"rdata", Type::Set(Type::String()), "", true},
                  {"owner", Type::String(), "", false, true, true},
                  {"description", Type::String(), "", false, true}};
  return b;
}

Value record() {
  return Value::Object({{"id", Value::String("www.example.com.:example.com.:A")},
                        {"zone", Value::String("example.com.")},
                        {"name", Value::String("www")},
                        {"type", Value::String("A")},
                        {"ttl", Value::Int(300)},
                        {"rdata", Value::Set(Type::String(), {Value::String("192.0.2.1"),
                                                              Value::String("192.0.2.2")})},
                        {"owner", Value::String("team-dns")},
                        {"description", Value::Null(Type::String())}});
}

// Answers every call at once with the values it was given.
class EchoProvider final : public schema::ProtocolProvider {
 public:
  schema::GetSchemaResponse GetSchema() override {
    schema::GetSchemaResponse r;
    r.resource_schemas["bench_record"].block = recordBlock();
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
    return {r.current_state, r.private_data, {}};
  }
  schema::PlanResourceChangeResponse PlanResourceChange(
      const schema::PlanResourceChangeRequest& r) override {
    schema::PlanResourceChangeResponse out;
    out.planned_state = r.proposed_new_state;
    return out;
  }
  schema::ApplyResourceChangeResponse ApplyResourceChange(
      const schema::ApplyResourceChangeRequest& r) override {
    schema::ApplyResourceChangeResponse out;
    out.new_state = r.planned_state;
    return out;
  }
  schema::ImportResourceStateResponse ImportResourceState(const std::string&,
                                                          const std::string&) override {
    return {};
  }
  schema::ReadDataSourceResponse ReadDataSource(const std::string&, const Value&) override {
    return {};
  }
  std::string Stop() override { return ""; }
};

// What the record set's read would find: the values the operation was given.
base::Status answerFromRequest(schema::ResourceData& d, const schema::Meta&) {
  auto r = kestovar::newRRSetResource(d);
  if (!r.ok()) return r.error();
  if (d.Id().empty()) d.SetId(r->ID());
  ksvrsdk::RRSet found = r->RRSet();
  return kestovar::populateResourceDataFromRRSet(found, d);
}

std::shared_ptr<schema::Provider> frameworkProvider() {
  schema::Resource record = kestovar::resourceKestovarRecord();
  record.create = record.read = record.update = answerFromRequest;
  record.destroy = [](schema::ResourceData&, const schema::Meta&) { return base::Status(); };
  auto p = std::make_shared<schema::Provider>(
      schema::SchemaMap{}, schema::ResourceMap{{"bench_record", std::move(record)}},
      [](schema::ResourceData&) -> base::Result<schema::Meta> { return schema::Meta(); });
  p->Configure("1.9.0", Value::Object({}));
  return p;
}

// kestovar_record's state, and its configuration (no identifier, no host name).
Value frameworkRecord(bool state) {
  auto s = [&](const char* text) {
    return state ? Value::String(text) : Value::Null(Type::String());
  };
  return Value::Object({{"id", s("www.example.com.")},
                        {"zone", Value::String("example.com.")},
                        {"name", Value::String("www")},
                        {"type", Value::String("A")},
                        {"ttl", Value::String("300")},
                        {"rdata", Value::Set(Type::String(), {Value::String("192.0.2.1"),
                                                              Value::String("192.0.2.2")})},
                        {"allow_overwrite", Value::Bool(false)},
                        {"hostname", s("www.example.com.")}});
}

// The service served both ways, each on a socket of its own, for the life of the process.
struct Servers {
  Servers() {
    const std::string base = "unix:/tmp/kestovar_rpc_bench_" + std::to_string(getpid());
    ours.Start(base + "_ours", grpc::InsecureServerCredentials());
    framework.Start(base + "_framework", grpc::InsecureServerCredentials());
    grpc::ServerBuilder builder;
    builder.AddListeningPort(base + "_sync", grpc::InsecureServerCredentials());
    builder.RegisterService(&service);
    builder.SetSyncServerOption(grpc::ServerBuilder::NUM_CQS, 1);
    builder.SetSyncServerOption(grpc::ServerBuilder::MIN_POLLERS, 1);
    builder.SetSyncServerOption(grpc::ServerBuilder::MAX_POLLERS, 16);
    sync = builder.BuildAndStart();
    for (const char* which : {"_ours", "_sync", "_framework"}) {
      stubs.push_back(tfplugin5::Provider::NewStub(
          grpc::CreateChannel(base + which, grpc::InsecureChannelCredentials())));
    }
    Type type = recordBlock().ImpliedType();
    payload.set_msgpack(*plugin::wire::EncodeMsgpack(record(), type));
    Type framework_type = frameworkRecord(true).type();
    framework_state.set_msgpack(
        *plugin::wire::EncodeMsgpack(frameworkRecord(true), framework_type));
    framework_config.set_msgpack(
        *plugin::wire::EncodeMsgpack(frameworkRecord(false), framework_type));
  }

  plugin::ProviderService service{std::make_shared<EchoProvider>()};
  plugin::ShutdownSignal shutdown;
  plugin::PluginServer ours{&service, &shutdown, nullptr};
  std::unique_ptr<grpc::Server> sync;
  plugin::ProviderService framework_service{frameworkProvider()};
  plugin::PluginServer framework{&framework_service, &shutdown, nullptr};
  std::vector<std::unique_ptr<tfplugin5::Provider::Stub>> stubs;
  tfplugin5::DynamicValue payload;
  tfplugin5::DynamicValue framework_state;
  tfplugin5::DynamicValue framework_config;
};

// The values of a call: the record of the echo provider, or the framework's state and
// configuration.
struct Payload {
  const tfplugin5::DynamicValue& state;
  const tfplugin5::DynamicValue& config;
};

Servers& servers() {
  static auto* s = new Servers();
  return *s;
}

// Calls `method` of the server `state.range(0)` (0: ours, 1: gRPC's synchronous), or of the
// framework's when `state.range(1)` is 1, once per iteration with the request that `fill` makes.
template <class Request, class Response, class Call, class Fill>
void run(benchmark::State& state, Call call, Fill fill) {
  auto& s = servers();
  const bool framework = state.range(1) == 1;
  auto* stub = s.stubs[framework ? 2 : static_cast<size_t>(state.range(0))].get();
  Request req;
  req.set_type_name("bench_record");
  fill(req,
       framework ? Payload{s.framework_state, s.framework_config} : Payload{s.payload, s.payload});
  for (auto _ : state) {
    grpc::ClientContext ctx;
    Response resp;
    auto status = (stub->*call)(&ctx, req, &resp);
    if (!status.ok() || resp.diagnostics_size() != 0) state.SkipWithError("call failed");
  }
  state.SetLabel(framework             ? "plugin server, framework"
                 : state.range(0) == 0 ? "plugin server"
                                       : "grpc sync server");
}

void BM_ValidateResourceTypeConfig(benchmark::State& state) {
  using M = tfplugin5::ValidateResourceTypeConfig;
  run<M::Request, M::Response>(
      state, &tfplugin5::Provider::Stub::ValidateResourceTypeConfig,
      [](M::Request& r, const Payload& v) { *r.mutable_config() = v.config; });
}

void BM_UpgradeResourceState(benchmark::State& state) {
  using M = tfplugin5::UpgradeResourceState;
  run<M::Request, M::Response>(
      state, &tfplugin5::Provider::Stub::UpgradeResourceState,
      [framework = state.range(1) == 1](M::Request& r, const Payload&) {
        r.mutable_raw_state()->set_json(
            framework
                ? R"({"id":"www.example.com.","zone":"example.com.","name":"www","type":"A",)"
                  R"("ttl":"300","rdata":["192.0.2.1","192.0.2.2"],"allow_overwrite":false,)"
                  R"("hostname":"www.example.com."})"
                : R"({"id":"www.example.com.:example.com.:A","zone":"example.com.","name":"www",)"
                  R"("type":"A","ttl":300,"rdata":["192.0.2.1","192.0.2.2"],"owner":"team-dns",)"
                  R"("description":null})");
      });
}

void BM_ReadResource(benchmark::State& state) {
  using M = tfplugin5::ReadResource;
  run<M::Request, M::Response>(
      state, &tfplugin5::Provider::Stub::ReadResource,
      [](M::Request& r, const Payload& v) { *r.mutable_current_state() = v.state; });
}

void BM_PlanResourceChange(benchmark::State& state) {
  using M = tfplugin5::PlanResourceChange;
  run<M::Request, M::Response>(state, &tfplugin5::Provider::Stub::PlanResourceChange,
                               [](M::Request& r, const Payload& v) {
                                 *r.mutable_prior_state() = v.state;
                                 *r.mutable_proposed_new_state() = v.state;
                                 *r.mutable_config() = v.config;
                               });
}

void BM_ApplyResourceChange(benchmark::State& state) {
  using M = tfplugin5::ApplyResourceChange;
  run<M::Request, M::Response>(state, &tfplugin5::Provider::Stub::ApplyResourceChange,
                               [](M::Request& r, const Payload& v) {
                                 *r.mutable_prior_state() = v.state;
                                 *r.mutable_planned_state() = v.state;
                                 *r.mutable_config() = v.config;
                               });
}

void args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"sync", "framework"})
      ->Args({0, 0})
      ->Args({1, 0})
      ->Args({0, 1})
      ->Threads(1)
      ->Threads(10)
      ->UseRealTime()
      ->MeasureProcessCPUTime()
      ->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_ValidateResourceTypeConfig)->Apply(args);
BENCHMARK(BM_UpgradeResourceState)->Apply(args);
BENCHMARK(BM_ReadResource)->Apply(args);
BENCHMARK(BM_PlanResourceChange)->Apply(args);
BENCHMARK(BM_ApplyResourceChange)->Apply(args);

}  // namespace

// The runtime as the plug-in's serve sets it up: one heap arena, Abseil's mutex deadlock
// detector off.
int main(int argc, char** argv) {
  mallopt(M_ARENA_MAX, 1);
  absl::SetMutexDeadlockDetectionMode(absl::OnDeadlockCycle::kIgnore);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
