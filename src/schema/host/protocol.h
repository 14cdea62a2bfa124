// The protocol-shaped provider interface: one method per host RPC, in terms of Values and
// diagnostics. The plug-in server decodes the host's messages, calls these methods and
// encodes the answers; our resource framework implements them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "schema/host/diagnostics.h"
#include "schema/host/function.h"
#include "schema/host/identity.h"
#include "schema/host/path.h"
#include "schema/host/type.h"
#include "schema/host/value.h"

namespace schema {

// How a schema is presented to the host.
struct BlockAttribute {
  std::string name;
  Type type;
  std::string description;
  bool required = false;
  bool optional = false;
  bool computed = false;
  bool sensitive = false;
};

struct Block;

struct NestedBlock {
  enum class Nesting { kSingle, kList, kSet, kMap };
  std::string type_name;
  std::shared_ptr<const Block> block;  // never null
  Nesting nesting = Nesting::kList;
  int64_t min_items = 0;
  int64_t max_items = 0;
};

struct Block {
  std::vector<BlockAttribute> attributes;
  std::vector<NestedBlock> block_types;
  std::string description;

  // The object type of this block's values: one attribute per attribute and per nested block
  // (lists and sets of objects, maps of objects, or an object for single blocks).
  Type ImpliedType() const;
};

struct ProtocolSchema {
  int64_t version = 0;
  Block block;
};

struct GetSchemaResponse {
  ProtocolSchema provider;
  std::map<std::string, ProtocolSchema> resource_schemas;
  std::map<std::string, ProtocolSchema> data_source_schemas;
  std::map<std::string, FunctionSignature> functions;
  std::map<std::string, IdentitySchema> identity_schemas;       // by resource type
  std::map<std::string, ProtocolSchema> list_resource_schemas;  // by list resource type
  // The provider plans destroys itself (PlanResourceChange with a null proposed state).
  bool plans_destroy = false;
  // The provider answers MoveResourceState.
  bool moves_resource_state = false;
  Diagnostics diagnostics;
};

struct PrepareProviderConfigResponse {
  Value prepared_config;  // null means "as configured"
  Diagnostics diagnostics;
};

struct ReadResourceRequest {
  std::string type_name;
  Value current_state;
  std::string private_data;
};

struct ReadResourceResponse {
  Value new_state;  // null: the object is gone
  std::string private_data;
  Diagnostics diagnostics;
};

struct PlanResourceChangeRequest {
  std::string type_name;
  Value prior_state;         // null on create
  Value proposed_new_state;  // null on destroy
  Value config;              // null on destroy
  std::string prior_private;
};

struct PlanResourceChangeResponse {
  Value planned_state;
  std::vector<Path> requires_replace;
  std::string planned_private;
  Diagnostics diagnostics;
  bool legacy_type_system = false;
};

struct ApplyResourceChangeRequest {
  std::string type_name;
  Value prior_state;    // null on create
  Value planned_state;  // null on destroy
  Value config;
  std::string planned_private;
};

struct ApplyResourceChangeResponse {
  Value new_state;
  std::string private_data;
  Diagnostics diagnostics;
  bool legacy_type_system = false;
};

struct ImportedResource {
  std::string type_name;
  Value state;
  std::string private_data;
};

struct ImportResourceStateResponse {
  std::vector<ImportedResource> imported_resources;
  Diagnostics diagnostics;
};

struct UpgradeResourceStateResponse {
  Value upgraded_state;
  Diagnostics diagnostics;
};

struct ReadDataSourceResponse {
  Value state;
  Diagnostics diagnostics;
};

struct MoveResourceStateRequest {
  std::string source_provider_address;
  std::string source_type_name;
  int64_t source_schema_version = 0;
  Value source_state;  // decoded with the source type's schema
  std::string target_type_name;
};

struct MoveResourceStateResponse {
  Value target_state;
  std::string target_private;
  Diagnostics diagnostics;
};

// List resources (hosts from Terraform 1.14, `terraform query`): a configured provider streams
// the objects of a type that a list block's configuration selects, each with its identity.
struct ListResourceRequest {
  std::string type_name;
  Value config;
  bool include_resource_object = false;
  int64_t limit = 0;  // none: no limit
};

struct ListResourceEvent {
  Value identity;
  std::string display_name;
  Value resource_object;  // null unless asked for
  Diagnostics diagnostics;
};

// Returns false when the host wants no more events.
using ListEventSink = std::function<bool(const ListResourceEvent& event)>;

// Every method may be called concurrently from several threads and must not throw.
class ProtocolProvider {
 public:
  virtual ~ProtocolProvider() = default;

  // Static for the life of the process.
  virtual GetSchemaResponse GetSchema() = 0;
  virtual PrepareProviderConfigResponse PrepareProviderConfig(const Value& config) = 0;
  virtual Diagnostics ValidateResourceTypeConfig(const std::string& type_name,
                                                 const Value& config) = 0;
  virtual Diagnostics ValidateDataSourceConfig(const std::string& type_name,
                                               const Value& config) = 0;
  // `state` is the stored JSON state already decoded against the current schema type
  // (unknown attributes dropped, missing ones null); `version` is the stored schema version.
  virtual UpgradeResourceStateResponse UpgradeResourceState(const std::string& type_name,
                                                            int64_t version,
                                                            const Value& state) = 0;
  virtual Diagnostics Configure(const std::string& terraform_version, const Value& config) = 0;
  virtual ReadResourceResponse ReadResource(const ReadResourceRequest& request) = 0;
  virtual PlanResourceChangeResponse PlanResourceChange(
      const PlanResourceChangeRequest& request) = 0;
  virtual ApplyResourceChangeResponse ApplyResourceChange(
      const ApplyResourceChangeRequest& request) = 0;
  virtual ImportResourceStateResponse ImportResourceState(const std::string& type_name,
                                                          const std::string& id) = 0;
  virtual ReadDataSourceResponse ReadDataSource(const std::string& type_name,
                                                const Value& config) = 0;
  // Cancels work in flight; the process keeps serving. Returns an error text or "".
  virtual std::string Stop() = 0;
  // Calls one of the functions of GetSchema, configured or not; none: the provider has none.
  virtual CallFunctionResponse CallFunction(const std::string& name,
                                            const std::vector<Value>& arguments);
  // A `moved` block across resource types; none: no type moves.
  virtual MoveResourceStateResponse MoveResourceState(const MoveResourceStateRequest& request);
  // A list block's configuration; none: the provider has no list resources.
  virtual Diagnostics ValidateListResourceConfig(const std::string& type_name, const Value& config);
  // Streams the objects a list block selects, each event as it is found, until the sink
  // wants no more; none: one event with an error.
  virtual void ListResource(const ListResourceRequest& request, const ListEventSink& sink);
};

// Makes the provider; a plug-in process calls it once, when the provider is first needed.
using ProtocolProviderFactory = std::function<std::shared_ptr<ProtocolProvider>()>;

}  // namespace schema
