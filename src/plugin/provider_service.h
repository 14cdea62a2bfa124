// The host's tfplugin5.Provider service over a schema::ProtocolProvider: decodes the host's
// values with the types implied by the provider's schema (read once, see Load), calls
// the provider and encodes its answers. Every problem, including an unknown type name, a value
// that does not decode and anything thrown, is answered as an error diagnostic in an OK reply.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "schema/host/protocol.h"
#include "tfplugin5.grpc.pb.h"

namespace plugin {

class ProviderService final : public tfplugin5::Provider::Service {
 public:
  // The provider is made and its schema read by the first call or by Load, whichever comes
  // first: a plug-in process announces itself before that work and does it while the host
  // connects.
  explicit ProviderService(schema::ProtocolProviderFactory make_provider);
  explicit ProviderService(std::shared_ptr<schema::ProtocolProvider> provider);

  // Makes the provider and reads its schema unless done already; calls that come meanwhile
  // wait for it.
  void Load() const { loaded(); }

  grpc::Status GetMetadata(grpc::ServerContext*, const tfplugin5::ProviderMetadata::Request*,
                           tfplugin5::ProviderMetadata::Response* resp) override;
  grpc::Status GetSchema(grpc::ServerContext*, const tfplugin5::GetProviderSchema::Request*,
                         tfplugin5::GetProviderSchema::Response* resp) override;
  grpc::Status PrepareProviderConfig(grpc::ServerContext*,
                                     const tfplugin5::PrepareProviderConfig::Request* req,
                                     tfplugin5::PrepareProviderConfig::Response* resp) override;
  grpc::Status ValidateResourceTypeConfig(
      grpc::ServerContext*, const tfplugin5::ValidateResourceTypeConfig::Request* req,
      tfplugin5::ValidateResourceTypeConfig::Response* resp) override;
  grpc::Status ValidateDataSourceConfig(
      grpc::ServerContext*, const tfplugin5::ValidateDataSourceConfig::Request* req,
      tfplugin5::ValidateDataSourceConfig::Response* resp) override;
  grpc::Status UpgradeResourceState(grpc::ServerContext*,
                                    const tfplugin5::UpgradeResourceState::Request* req,
                                    tfplugin5::UpgradeResourceState::Response* resp) override;
  grpc::Status Configure(grpc::ServerContext*, const tfplugin5::Configure::Request* req,
                         tfplugin5::Configure::Response* resp) override;
  grpc::Status ReadResource(grpc::ServerContext*, const tfplugin5::ReadResource::Request* req,
                            tfplugin5::ReadResource::Response* resp) override;
  grpc::Status PlanResourceChange(grpc::ServerContext*,
                                  const tfplugin5::PlanResourceChange::Request* req,
                                  tfplugin5::PlanResourceChange::Response* resp) override;
  grpc::Status ApplyResourceChange(grpc::ServerContext*,
                                   const tfplugin5::ApplyResourceChange::Request* req,
                                   tfplugin5::ApplyResourceChange::Response* resp) override;
  grpc::Status ImportResourceState(grpc::ServerContext*,
                                   const tfplugin5::ImportResourceState::Request* req,
                                   tfplugin5::ImportResourceState::Response* resp) override;
  grpc::Status ReadDataSource(grpc::ServerContext*, const tfplugin5::ReadDataSource::Request* req,
                              tfplugin5::ReadDataSource::Response* resp) override;
  grpc::Status Stop(grpc::ServerContext*, const tfplugin5::Stop::Request*,
                    tfplugin5::Stop::Response* resp) override;
  // In provider_service_functions.cpp.
  grpc::Status GetFunctions(grpc::ServerContext*, const tfplugin5::GetFunctions::Request*,
                            tfplugin5::GetFunctions::Response* resp) override;
  grpc::Status CallFunction(grpc::ServerContext*, const tfplugin5::CallFunction::Request* req,
                            tfplugin5::CallFunction::Response* resp) override;
  // In provider_service_identity.cpp.
  grpc::Status GetResourceIdentitySchemas(
      grpc::ServerContext*, const tfplugin5::GetResourceIdentitySchemas::Request*,
      tfplugin5::GetResourceIdentitySchemas::Response* resp) override;
  grpc::Status UpgradeResourceIdentity(grpc::ServerContext*,
                                       const tfplugin5::UpgradeResourceIdentity::Request* req,
                                       tfplugin5::UpgradeResourceIdentity::Response* resp) override;
  grpc::Status ValidateListResourceConfig(
      grpc::ServerContext*, const tfplugin5::ValidateListResourceConfig::Request* req,
      tfplugin5::ValidateListResourceConfig::Response* resp) override;
  grpc::Status ListResource(grpc::ServerContext* context,
                            const tfplugin5::ListResource::Request* req,
                            grpc::ServerWriter<tfplugin5::ListResource::Event>* writer) override;
  // ListResource's events, each given to `write`, which returns false once the stream is gone.
  void ListResourceEvents(
      grpc::ServerContext* context, const tfplugin5::ListResource::Request* req,
      const std::function<bool(const tfplugin5::ListResource::Event&)>& write) const;
  // In provider_service_move.cpp.
  grpc::Status MoveResourceState(grpc::ServerContext*,
                                 const tfplugin5::MoveResourceState::Request* req,
                                 tfplugin5::MoveResourceState::Response* resp) override;

 private:
  // The provider and what its schema gives the service.
  struct Loaded {
    std::shared_ptr<schema::ProtocolProvider> provider;
    tfplugin5::GetProviderSchema::Response schema;
    schema::Type provider_type;
    std::map<std::string, schema::Type> resource_types;
    std::map<std::string, schema::Type> data_source_types;
    std::map<std::string, schema::FunctionSignature> functions;
    std::map<std::string, schema::IdentitySchema> identities;
    std::map<std::string, schema::Type> identity_types;  // of each of identities
    std::map<std::string, schema::Type> list_types;
  };
  static Loaded load(std::shared_ptr<schema::ProtocolProvider> provider);
  const Loaded& loaded() const;

  // Callers take null to mean an unknown name. moveState then returns without adding an error, so
  // the message has to be in `diags` already; ListResource discards the message and carries on
  // without the type.
  const schema::Type* resourceType(const std::string& name, schema::Diagnostics* diags) const;
  // The body of MoveResourceState, apart from it so that each failed step can simply return with
  // its error in `diags`.
  void moveState(const tfplugin5::MoveResourceState::Request& req,
                 tfplugin5::MoveResourceState::Response* resp, schema::Diagnostics* diags) const;
  // The identity of `state`; none when the type has no identity or the state does not give it
  // wholly (a planned create), errors in `diags`.
  std::optional<tfplugin5::ResourceIdentityData> identityOf(const std::string& type_name,
                                                            const schema::Value& state,
                                                            schema::Diagnostics* diags) const;
  // The import text of an import by text or by identity; empty, with an error in `diags`,
  // when there is none.
  std::string importTextOf(const tfplugin5::ImportResourceState::Request& req,
                           schema::Diagnostics* diags) const;
  const schema::Type* dataSourceType(const std::string& name, schema::Diagnostics* diags) const;

  schema::ProtocolProviderFactory make_provider_;
  mutable std::once_flag load_once_;
  mutable std::optional<Loaded> loaded_;
};

}  // namespace plugin
