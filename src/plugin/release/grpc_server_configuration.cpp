// Linked into the release executable ahead of gRPC's static archives, in place of gRPC's own
// list of built-in plug-ins. That list registers everything a gRPC client may need as well:
// name resolvers, proxy mapping, a dozen load-balancing policies, xDS and its matchers, fault
// injection. The plug-in only serves, over a Unix socket, so it registers what a server
// uses, in gRPC's own order; the rest is then not linked at all, and a process maps and pages
// in a few MiB less. (The names are gRPC's; its internal headers are not installed.)
namespace grpc_core {
class CoreConfiguration {
 public:
  class Builder;
};
void RegisterChannelIdleFilters(CoreConfiguration::Builder* builder);
void SecurityRegisterHandshakerFactories(CoreConfiguration::Builder* builder);
void RegisterHttpFilters(CoreConfiguration::Builder* builder);
void RegisterDeadlineFilter(CoreConfiguration::Builder* builder);
void RegisterMessageSizeFilter(CoreConfiguration::Builder* builder);
void RegisterResourceQuota(CoreConfiguration::Builder* builder);
void RegisterSecurityFilters(CoreConfiguration::Builder* builder);
void RegisterBuiltins(CoreConfiguration::Builder* builder);
}  // namespace grpc_core

namespace grpc_event_engine::experimental {
void RegisterEventEngineChannelArgPreconditioning(grpc_core::CoreConfiguration::Builder* builder);
}

namespace grpc_core {
void BuildCoreConfiguration(CoreConfiguration::Builder* builder) {
  grpc_event_engine::experimental::RegisterEventEngineChannelArgPreconditioning(builder);
  SecurityRegisterHandshakerFactories(builder);  // TLS of the host's mutual TLS
  RegisterChannelIdleFilters(builder);
  RegisterHttpFilters(builder);
  RegisterDeadlineFilter(builder);
  RegisterMessageSizeFilter(builder);
  RegisterResourceQuota(builder);
  RegisterSecurityFilters(builder);
  RegisterBuiltins(builder);
}
}  // namespace grpc_core
