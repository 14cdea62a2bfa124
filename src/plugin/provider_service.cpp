/*
 * Turns the host's requests into calls on a schema::ProtocolProvider and the results back into
 * responses. The provider is made and its schema read once, on the first use of loaded(); the
 * types derived there steer the later decoding and encoding. A typical handler runs inside Answer:
 * it looks up the type, decodes the inputs, calls the provider, then collects diagnostics and
 * encodes the result. It stops before the provider is called when an input can't be read, leaving
 * a diagnostic that says why.
 */
#include "plugin/provider_service.h"

#include <fmt/format.h>

#include <exception>

#include "base/secrets.h"
#include "plugin/answer.h"
#include "plugin/convert.h"
#include "plugin/dynamic_value.h"
#include "plugin/wire/json_state.h"
#include "plugin/wire/valid_utf8.h"

namespace plugin {

namespace {

using schema::Diagnostics;
using schema::ErrorDiagnostic;
using schema::Type;
using schema::Value;

// On failure `out` keeps its old value and an error is added, so a caller only has to return.
// `what` completes the title: "prior state" gives "Invalid prior state from the host".
bool decode(const tfplugin5::DynamicValue& in, const Type& type, const char* what, Value* out,
            Diagnostics* diags) {
  auto v = DecodeDynamicValue(in, type);
  if (!v) {
    diags->push_back(
        ErrorDiagnostic(fmt::format("Invalid {} from the host", what), v.error().message()));
    return false;
  }
  *out = std::move(*v);
  return true;
}

// Returns nothing, unlike decode: a failure becomes a diagnostic and the rest of the response
// still goes out. Callers pass a mutable_ field, so after a failure that field is present but
// empty.
void encode(const Value& value, const Type& type, const char* what, tfplugin5::DynamicValue* out,
            Diagnostics* diags) {
  auto status = EncodeDynamicValue(value, type, out);
  if (!status) {
    diags->push_back(ErrorDiagnostic(fmt::format("The provider produced an invalid {}", what),
                                     status.error().message()));
  }
}

// Compares both encodings, because a message may carry either. Equal bytes decode to equal values
// under the same type; different bytes may still mean equal values, which only costs a second
// decoding.
bool sameBytes(const tfplugin5::DynamicValue& a, const tfplugin5::DynamicValue& b) {
  return a.msgpack() == b.msgpack() && a.json() == b.json();
}

void append(Diagnostics* to, const Diagnostics& from) {
  to->insert(to->end(), from.begin(), from.end());
}

// The result points into `types`, so it lives as long as that map. Callers pass the maps of
// loaded(), which are not changed once built. A null result means the diagnostic has already been
// added.
const Type* lookup(const std::map<std::string, Type>& types, const std::string& name,
                   const char* kind, Diagnostics* diags) {
  auto it = types.find(name);
  if (it != types.end()) return &it->second;
  diags->push_back(
      ErrorDiagnostic(fmt::format("Unknown {} type", kind),
                      fmt::format("This provider has no {} type \"{}\".", kind, name)));
  return nullptr;
}

}  // namespace

// Only stores the factory; the provider is made when loaded() first runs.
ProviderService::ProviderService(schema::ProtocolProviderFactory make_provider)
    : make_provider_(std::move(make_provider)) {}

// Wraps a finished provider in a factory, so both constructors lead to the same loading path.
ProviderService::ProviderService(std::shared_ptr<schema::ProtocolProvider> provider)
    : make_provider_([provider = std::move(provider)] { return provider; }) {}

const ProviderService::Loaded& ProviderService::loaded() const {
  // Handlers run on several threads, and call_once makes the others wait while the first one
  // loads. If the factory throws, the flag stays unset, the exception reaches the caller and the
  // next call tries again. A std::exception from GetSchema is caught in load instead, so its
  // result is kept and not retried.
  std::call_once(load_once_, [this] { loaded_.emplace(load(make_provider_())); });
  return *loaded_;
}

// Prepares the full schema answer together with the type maps the handlers search, both from the
// same schemas, so a name the host is told about is also one that lookup finds.
ProviderService::Loaded ProviderService::load(std::shared_ptr<schema::ProtocolProvider> provider) {
  Loaded l;
  l.provider = std::move(provider);
  schema::GetSchemaResponse s;
  // When GetSchema throws, `s` keeps its default contents: the steps below then produce an answer
  // without resources or functions, and the diagnostic added here explains it to the host.
  try {
    s = l.provider->GetSchema();
  } catch (const std::exception& e) {
    s.diagnostics.push_back(ErrorDiagnostic("Internal error in the provider", e.what()));
  }
  ToProto(s.provider, l.schema.mutable_provider());
  l.provider_type = s.provider.block.ImpliedType();
  for (const auto& [name, rs] : s.resource_schemas) {
    ToProto(rs, &(*l.schema.mutable_resource_schemas())[name]);
    l.resource_types.emplace(name, rs.block.ImpliedType());
  }
  for (const auto& [name, ds] : s.data_source_schemas) {
    ToProto(ds, &(*l.schema.mutable_data_source_schemas())[name]);
    l.data_source_types.emplace(name, ds.block.ImpliedType());
  }
  for (const auto& [name, f] : s.functions) ToProto(f, &(*l.schema.mutable_functions())[name]);
  // Moved only after the loop above has read them; s.functions must not be used from here on.
  l.functions = std::move(s.functions);
  l.identities = std::move(s.identity_schemas);
  // Goes over l.identities, because s.identity_schemas has just been moved from.
  for (const auto& [name, identity] : l.identities) {
    l.identity_types.emplace(name, schema::IdentityType(identity));
  }
  for (const auto& [name, ls] : s.list_resource_schemas) {
    ToProto(ls, &(*l.schema.mutable_list_resource_schemas())[name]);
    l.list_types.emplace(name, ls.block.ImpliedType());
  }
  AppendDiagnostics(s.diagnostics, l.schema.mutable_diagnostics());
  auto* caps = l.schema.mutable_server_capabilities();
  // Tells the host that it may skip the GetSchema call. That holds because the handlers get their
  // types through loaded(), which loads on demand whichever call comes first.
  caps->set_get_provider_schema_optional(true);
  caps->set_plan_destroy(s.plans_destroy);
  caps->set_move_resource_state(s.moves_resource_state);
  return l;
}

// May trigger the first load. Null means the error is already in `diags`, so callers just stop.
const Type* ProviderService::resourceType(const std::string& name, Diagnostics* diags) const {
  return lookup(loaded().resource_types, name, "resource", diags);
}

const Type* ProviderService::dataSourceType(const std::string& name, Diagnostics* diags) const {
  return lookup(loaded().data_source_types, name, "data source", diags);
}

grpc::Status ProviderService::GetMetadata(grpc::ServerContext*,
                                          const tfplugin5::ProviderMetadata::Request*,
                                          tfplugin5::ProviderMetadata::Response* resp) {
  // Answers with names only, taken from the keys of the loaded maps. The capabilities and the load
  // diagnostics are repeated from the schema answer, so a host that calls just this method still
  // learns of a failed load.
  const Loaded& l = loaded();
  *resp->mutable_server_capabilities() = l.schema.server_capabilities();
  *resp->mutable_diagnostics() = l.schema.diagnostics();
  for (const auto& [name, _] : l.resource_types) resp->add_resources()->set_type_name(name);
  for (const auto& [name, _] : l.data_source_types) resp->add_data_sources()->set_type_name(name);
  for (const auto& [name, _] : l.functions) resp->add_functions()->set_name(name);
  for (const auto& [name, _] : l.list_types) resp->add_list_resources()->set_type_name(name);
  return grpc::Status::OK;
}

// Copies the message that load prepared; nothing is converted again per call.
grpc::Status ProviderService::GetSchema(grpc::ServerContext*,
                                        const tfplugin5::GetProviderSchema::Request*,
                                        tfplugin5::GetProviderSchema::Response* resp) {
  *resp = loaded().schema;
  return grpc::Status::OK;
}

grpc::Status ProviderService::PrepareProviderConfig(
    grpc::ServerContext*, const tfplugin5::PrepareProviderConfig::Request* req,
    tfplugin5::PrepareProviderConfig::Response* resp) {
  return Answer(resp, [&](Diagnostics& diags) {
    Value config;
    if (!decode(req->config(), loaded().provider_type, "provider configuration", &config, &diags))
      return;
    auto r = loaded().provider->PrepareProviderConfig(config);
    append(&diags, r.diagnostics);
    // A null prepared config stands for "unchanged": the host gets back the message it sent, with
    // no new encoding.
    if (r.prepared_config.IsNull()) {
      *resp->mutable_prepared_config() = req->config();
    } else {
      encode(r.prepared_config, loaded().provider_type, "provider configuration",
             resp->mutable_prepared_config(), &diags);
    }
  });
}

grpc::Status ProviderService::ValidateResourceTypeConfig(
    grpc::ServerContext*, const tfplugin5::ValidateResourceTypeConfig::Request* req,
    tfplugin5::ValidateResourceTypeConfig::Response* resp) {
  return Answer(resp, [&](Diagnostics& diags) {
    const Type* type = resourceType(req->type_name(), &diags);
    Value config;
    // The order of the test matters: `type` is dereferenced only after it is known not to be null.
    // Either failure has left its diagnostic, and the provider is not asked.
    if (type == nullptr || !decode(req->config(), *type, "configuration", &config, &diags)) return;
    append(&diags, loaded().provider->ValidateResourceTypeConfig(req->type_name(), config));
  });
}

grpc::Status ProviderService::ValidateDataSourceConfig(
    grpc::ServerContext*, const tfplugin5::ValidateDataSourceConfig::Request* req,
    tfplugin5::ValidateDataSourceConfig::Response* resp) {
  return Answer(resp, [&](Diagnostics& diags) {
    // Data sources have a map of their own, so the same name may also exist as a resource with a
    // different type.
    const Type* type = dataSourceType(req->type_name(), &diags);
    Value config;
    if (type == nullptr || !decode(req->config(), *type, "configuration", &config, &diags)) return;
    append(&diags, loaded().provider->ValidateDataSourceConfig(req->type_name(), config));
  });
}

grpc::Status ProviderService::UpgradeResourceState(
    grpc::ServerContext*, const tfplugin5::UpgradeResourceState::Request* req,
    tfplugin5::UpgradeResourceState::Response* resp) {
  return Answer(resp, [&](Diagnostics& diags) {
    const Type* type = resourceType(req->type_name(), &diags);
    if (type == nullptr) return;
    const auto& raw = req->raw_state();
    // Stays a null of the type when the request has neither JSON nor flatmap data; the provider is
    // still called with it.
    Value state = Value::Null(*type);
    if (!raw.json().empty()) {
      // The type is the one from the current schema, whatever version the state was stored under.
      // The stored version goes to the provider as a separate argument below.
      auto decoded = wire::DecodeJSONState(raw.json(), *type);
      if (!decoded) {
        diags.push_back(ErrorDiagnostic("Invalid stored state", decoded.error().message()));
        return;
      }
      state = std::move(*decoded);
    } else if (!raw.flatmap().empty()) {
      diags.push_back(ErrorDiagnostic(
          "Unsupported stored state format",
          "The stored state of this resource is in the flatmap format of very old host versions, "
          "which this provider cannot read."));
      return;
    }
    auto r = loaded().provider->UpgradeResourceState(req->type_name(), req->version(), state);
    append(&diags, r.diagnostics);
    encode(r.upgraded_state, *type, "upgraded state", resp->mutable_upgraded_state(), &diags);
  });
}

grpc::Status ProviderService::Configure(grpc::ServerContext*,
                                        const tfplugin5::Configure::Request* req,
                                        tfplugin5::Configure::Response* resp) {
  return Answer(resp, [&](Diagnostics& diags) {
    Value config;
    if (!decode(req->config(), loaded().provider_type, "provider configuration", &config, &diags))
      return;
    // Later handlers use this same provider object, so what it keeps from the configuration is
    // there for them.
    append(&diags, loaded().provider->Configure(req->terraform_version(), config));
  });
}

grpc::Status ProviderService::ReadResource(grpc::ServerContext*,
                                           const tfplugin5::ReadResource::Request* req,
                                           tfplugin5::ReadResource::Response* resp) {
  return Answer(resp, [&](Diagnostics& diags) {
    const Type* type = resourceType(req->type_name(), &diags);
    schema::ReadResourceRequest r{req->type_name(), Value(), req->private_()};
    // Decodes straight into the request, which is passed on only when both the type and the state
    // are good.
    if (type == nullptr ||
        !decode(req->current_state(), *type, "state", &r.current_state, &diags)) {
      return;
    }
    auto out = loaded().provider->ReadResource(r);
    append(&diags, out.diagnostics);
    // Private data is a plain byte field that does not go through encode, so it has to be masked
    // here.
    resp->set_private_(base::Masked(out.private_data));
    encode(out.new_state, *type, "state", resp->mutable_new_state(), &diags);
    // The field is touched only when there is an identity: calling mutable_new_identity would by
    // itself mark it as present.
    if (auto id = identityOf(req->type_name(), out.new_state, &diags))
      *resp->mutable_new_identity() = std::move(*id);
  });
}

// In the protocol a null prior state means creation and a null proposed state means destruction.
// This code treats both like other values and leaves the distinction to the provider.
grpc::Status ProviderService::PlanResourceChange(grpc::ServerContext*,
                                                 const tfplugin5::PlanResourceChange::Request* req,
                                                 tfplugin5::PlanResourceChange::Response* resp) {
  return Answer(resp, [&](Diagnostics& diags) {
    const Type* type = resourceType(req->type_name(), &diags);
    schema::PlanResourceChangeRequest r;
    r.type_name = req->type_name();
    r.prior_private = req->prior_private();
    if (type == nullptr ||
        !decode(req->prior_state(), *type, "prior state", &r.prior_state, &diags)) {
      return;
    }
    // A plan of no change proposes the prior state itself: the same bytes, decoded once.
    if (sameBytes(req->proposed_new_state(), req->prior_state())) {
      r.proposed_new_state = r.prior_state;
    } else if (!decode(req->proposed_new_state(), *type, "proposed state", &r.proposed_new_state,
                       &diags)) {
      return;
    }
    if (!decode(req->config(), *type, "configuration", &r.config, &diags)) return;
    auto out = loaded().provider->PlanResourceChange(r);
    append(&diags, out.diagnostics);
    resp->set_planned_private(base::Masked(out.planned_private));
    // The host relaxes its consistency checks on planned values when this is set, so it is passed
    // on just as the provider reported it.
    resp->set_legacy_type_system(out.legacy_type_system);
    // Each path names an attribute whose change can't be made in place, so the host plans a
    // replacement.
    for (const auto& path : out.requires_replace) ToProto(path, resp->add_requires_replace());
    encode(out.planned_state, *type, "planned state", resp->mutable_planned_state(), &diags);
    if (auto id = identityOf(req->type_name(), out.planned_state, &diags))
      *resp->mutable_planned_identity() = std::move(*id);
  });
}

grpc::Status ProviderService::ApplyResourceChange(
    grpc::ServerContext*, const tfplugin5::ApplyResourceChange::Request* req,
    tfplugin5::ApplyResourceChange::Response* resp) {
  return Answer(resp, [&](Diagnostics& diags) {
    const Type* type = resourceType(req->type_name(), &diags);
    schema::ApplyResourceChangeRequest r;
    r.type_name = req->type_name();
    r.planned_private = req->planned_private();
    // Decodes left to right and stops at the first failure, so the host sees one decoding error
    // and nothing is applied. If the planned state is unreadable, for example, the configuration
    // is not even looked at.
    if (type == nullptr ||
        !decode(req->prior_state(), *type, "prior state", &r.prior_state, &diags) ||
        !decode(req->planned_state(), *type, "planned state", &r.planned_state, &diags) ||
        !decode(req->config(), *type, "configuration", &r.config, &diags)) {
      return;
    }
    auto out = loaded().provider->ApplyResourceChange(r);
    append(&diags, out.diagnostics);
    resp->set_private_(base::Masked(out.private_data));
    resp->set_legacy_type_system(out.legacy_type_system);
    // Sent even when the diagnostics hold errors: an apply that failed halfway may have created
    // something, and the host must record it to manage it later.
    encode(out.new_state, *type, "new state", resp->mutable_new_state(), &diags);
    if (auto id = identityOf(req->type_name(), out.new_state, &diags))
      *resp->mutable_new_identity() = std::move(*id);
  });
}

grpc::Status ProviderService::ImportResourceState(
    grpc::ServerContext*, const tfplugin5::ImportResourceState::Request* req,
    tfplugin5::ImportResourceState::Response* resp) {
  return Answer(resp, [&](Diagnostics& diags) {
    // Only checks that the type exists; the types used for encoding are looked up per imported
    // resource below.
    if (resourceType(req->type_name(), &diags) == nullptr) return;
    const std::string id = importTextOf(*req, &diags);
    // Without an import text there is nothing to look for, so the provider is not called.
    if (id.empty()) return;
    auto out = loaded().provider->ImportResourceState(req->type_name(), id);
    append(&diags, out.diagnostics);
    for (const auto& imported : out.imported_resources) {
      // One import may return resources of several types, so each is looked up by its own name. An
      // unknown one adds a diagnostic and is skipped, while the others are still returned.
      const Type* type = resourceType(imported.type_name, &diags);
      if (type == nullptr) continue;
      // Added only after the lookup, so a skipped resource leaves no half-filled entry in the
      // response.
      auto* pi = resp->add_imported_resources();
      pi->set_type_name(imported.type_name);
      pi->set_private_(base::Masked(imported.private_data));
      encode(imported.state, *type, "imported state", pi->mutable_state(), &diags);
      // This `id` is the resource's identity and hides the import text of the same name within the
      // if.
      if (auto id = identityOf(imported.type_name, imported.state, &diags))
        *pi->mutable_identity() = std::move(*id);
    }
  });
}

grpc::Status ProviderService::ReadDataSource(grpc::ServerContext*,
                                             const tfplugin5::ReadDataSource::Request* req,
                                             tfplugin5::ReadDataSource::Response* resp) {
  return Answer(resp, [&](Diagnostics& diags) {
    const Type* type = dataSourceType(req->type_name(), &diags);
    Value config;
    if (type == nullptr || !decode(req->config(), *type, "configuration", &config, &diags)) return;
    // The configuration is the only input and the state the only result: there is no prior state,
    // private data or identity to carry over, as there is for resources.
    auto out = loaded().provider->ReadDataSource(req->type_name(), config);
    append(&diags, out.diagnostics);
    encode(out.state, *type, "data source state", resp->mutable_state(), &diags);
  });
}

// The response has a single error string instead of diagnostics, so exceptions are caught here and
// turned into text. loaded() runs inside the try as well, so a factory that throws is reported the
// same way.
grpc::Status ProviderService::Stop(grpc::ServerContext*, const tfplugin5::Stop::Request*,
                                   tfplugin5::Stop::Response* resp) {
  try {
    // Masking comes first, on the text exactly as the provider gave it, because a repair of its
    // bytes could keep a secret from matching. ValidUTF8 comes last, since protobuf string fields
    // must hold valid UTF-8.
    resp->set_error(wire::ValidUTF8(base::Masked(loaded().provider->Stop())));
  } catch (const std::exception& e) {
    resp->set_error(wire::ValidUTF8(base::Masked(e.what())));
  } catch (...) {
    resp->set_error("unknown exception");
  }
  return grpc::Status::OK;
}

}  // namespace plugin
