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
#include "schema/protocol.h"
#include "schema/resource.h"
#include "schema/resource_data.h"
#include "schema/schema.h"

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
  ApplyResourceChangeResponse apply(const ResourceType& rt,
                                    const ApplyResourceChangeRequest& request);

  std::shared_ptr<const SchemaMap> schema_;
  std::string description_;
  std::map<std::string, ResourceType> resources_;
  std::map<std::string, ResourceType> data_sources_;
  ConfigureFunc configure_;
  StopFunc stop_;

  mutable std::mutex mu_;
  bool configured_ = false;
  bool stopped_ = false;
  Meta meta_;
};

}  // namespace schema
