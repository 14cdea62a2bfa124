// A provider built from attribute schemas and resource types, served to the host through the
// protocol-shaped interface. It plans, applies, reads, upgrades and validates by the schema's
// rules and calls the resource types' operations with the value its configure function made.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/result.h"
#include "schema/framework/list_resource.h"
#include "schema/framework/move_state.h"
#include "schema/framework/resource.h"
#include "schema/framework/resource_data.h"
#include "schema/framework/schema.h"
#include "schema/host/protocol.h"

namespace schema {

// Builds the configured value (the client) from the provider block's resolved attributes.
using ConfigureFunc = std::function<base::Result<Meta>(ResourceData& data)>;
using ResourceMap = std::map<std::string, Resource>;
// Data sources by type name: each uses a Resource's schema, description and read alone. The read
// gets the configuration and writes what it found; it sets the identifier, and fails with an
// error naming what it looked up when there is no such object.
using DataSourceMap = std::map<std::string, Resource>;
// Ends what the configured value has in flight, for the host's Stop; must return promptly.
using StopFunc = std::function<void(const Meta& meta)>;
// What a destroy would take with it that the plan should show: warnings about the object of
// `prior`, planned for destruction. Runs on a configured provider; problems of its own are
// at most warnings, never an error that would stop the destroy.
using DestroyCheckFunc = std::function<Diagnostics(const ResourceData& prior, const Meta& meta)>;
// The detail that an operation's error gets; "" for none.
using ErrorDetailFunc = std::function<std::string(const base::Error& error)>;
// A check of one resource's plan, as each plan arrives: `prior` null for a create, `planned` and
// `config` null for a destroy. Runs on a configured provider, for every plan of every type; its
// errors stop the plan. It may keep what it saw to weigh the plans that arrive later.
using PlanCheckFunc =
    std::function<Diagnostics(const std::string& type_name, const Value& prior,
                              const Value& planned, const Value& config, const Meta& meta)>;

class Provider : public ProtocolProvider {
 public:
  // Resource types without an `id` attribute get a computed string `id`. `description` is the
  // provider's own, shown by the host and the documentation.
  Provider(SchemaMap schema, ResourceMap resources, ConfigureFunc configure, StopFunc stop = {},
           std::string description = {}, DataSourceMap data_sources = {});

  GetSchemaResponse GetSchema() override;
  PrepareProviderConfigResponse PrepareProviderConfig(const Value& config) override;
  Diagnostics ValidateResourceTypeConfig(const std::string& type_name,
                                         const Value& config) override;
  Diagnostics ValidateDataSourceConfig(const std::string& type_name, const Value& config) override;
  UpgradeResourceStateResponse UpgradeResourceState(const std::string& type_name, int64_t version,
                                                    const Value& state) override;
  // Runs the configure function once; later calls change nothing.
  Diagnostics Configure(const std::string& terraform_version, const Value& config) override;
  ReadResourceResponse ReadResource(const ReadResourceRequest& request) override;
  PlanResourceChangeResponse PlanResourceChange(const PlanResourceChangeRequest& request) override;
  ApplyResourceChangeResponse ApplyResourceChange(
      const ApplyResourceChangeRequest& request) override;
  ImportResourceStateResponse ImportResourceState(const std::string& type_name,
                                                  const std::string& id) override;
  ReadDataSourceResponse ReadDataSource(const std::string& type_name, const Value& config) override;
  // Runs the stop function over the configured value; a value configured after Stop is
  // stopped at once.
  std::string Stop() override;
  CallFunctionResponse CallFunction(const std::string& name,
                                    const std::vector<Value>& arguments) override;

  // Runs the move registered for the source and target types; the target is then marked as
  // moved (see move_state.h) until an apply has rewritten it.
  MoveResourceStateResponse MoveResourceState(const MoveResourceStateRequest& request) override;

  // Adds the provider's moves between its resource types; called before the provider is served.
  void SetMoves(MoveMap moves) { moves_ = std::move(moves); }
  // Adds the warnings shown when a destroy is planned, by resource type; called before the
  // provider is served.
  void SetDestroyChecks(std::map<std::string, DestroyCheckFunc> checks) {
    destroy_checks_ = std::move(checks);
  }
  // What the error of a resource or data-source operation gets as its diagnostic's detail: what
  // to check or do about it; "" for none. Called before the provider is served.
  void SetErrorDetail(ErrorDetailFunc detail) { error_detail_ = std::move(detail); }
  // Adds the check run on every plan; called before the provider is served.
  void SetPlanCheck(PlanCheckFunc check) { plan_check_ = std::move(check); }
  Diagnostics ValidateListResourceConfig(const std::string& type_name,
                                         const Value& config) override;
  // Lists through the type's list function; with `include_resource_object`, each object is
  // imported by its identity's import text and read, as an import would.
  void ListResource(const ListResourceRequest& request, const ListEventSink& sink) override;

  // Adds identities (by resource type) and list resources (by list type name, which is the
  // resource type they list); called before the provider is served.
  void SetIdentities(std::map<std::string, IdentitySchema> identities) {
    identities_ = std::move(identities);
  }
  void SetListResources(std::map<std::string, ListResourceDefinition> lists) {
    lists_ = std::move(lists);
  }
  // Adds the provider's functions; called before the provider is served.
  void SetFunctions(FunctionMap functions) { functions_ = std::move(functions); }
  const FunctionMap& Functions() const { return functions_; }

  // The provider block's attributes.
  const SchemaMap& ConfigSchema() const { return *schema_; }
  // The definition of a resource type, its schema with `id`; nullptr when there is none.
  const Resource* ResourceDefinition(const std::string& type_name) const;
  // The definition of a data source, its schema with `id`; nullptr when there is none.
  const Resource* DataSourceDefinition(const std::string& type_name) const;

 private:
  struct ResourceType {
    std::shared_ptr<const SchemaMap> schema;  // with `id`
    Resource resource;
    Type type;
  };

  const ResourceType* find(const std::string& type_name) const;
  const ResourceType* findDataSource(const std::string& type_name) const;
  // The configured value, or an error diagnostic when Configure has not succeeded.
  base::Result<Meta> meta() const;
  // The object `identity` names, imported and read as an import would; errors in `diags`.
  Value importedObject(const std::string& type_name, const Value& identity, Diagnostics* diags);
  Diagnostics destroyWarnings(const std::string& type_name, const ResourceType& rt,
                              const Value& prior) const;
  Diagnostics planChecked(const std::string& type_name, const Value& prior, const Value& planned,
                          const Value& config) const;
  ApplyResourceChangeResponse apply(const ResourceType& rt,
                                    const ApplyResourceChangeRequest& request);

  std::shared_ptr<const SchemaMap> schema_;
  std::string description_;
  std::map<std::string, ResourceType> resources_;
  std::map<std::string, ResourceType> data_sources_;
  ConfigureFunc configure_;
  StopFunc stop_;
  FunctionMap functions_;
  MoveMap moves_;
  std::map<std::string, IdentitySchema> identities_;
  std::map<std::string, ListResourceDefinition> lists_;
  std::map<std::string, DestroyCheckFunc> destroy_checks_;
  ErrorDetailFunc error_detail_;
  PlanCheckFunc plan_check_;  // none: no check

  mutable std::mutex mu_;
  bool configured_ = false;
  bool stopped_ = false;
  Meta meta_;
};

}  // namespace schema
