// Resource identity and list resources of the provider service, for the hosts that have them
// (Terraform and OpenTofu 1.12 identity, Terraform 1.14 `terraform query`); older hosts never
// call these and ignore the identity fields of the other answers.
#include <fmt/format.h>

#include <exception>

#include "base/secrets.h"
#include "plugin/answer.h"
#include "plugin/convert.h"
#include "plugin/dynamic_value.h"
#include "plugin/provider_service.h"
#include "plugin/wire/json_state.h"

namespace plugin {

namespace {

using schema::Diagnostics;
using schema::ErrorDiagnostic;

// Declares each attribute as a string that an import must give, whatever the schema says of it
// otherwise; only version, names and descriptions come from `in`.
void toProto(const schema::IdentitySchema& in, tfplugin5::ResourceIdentitySchema* out) {
  out->set_version(in.version);
  for (const auto& a : in.attributes) {
    auto* pa = out->add_identity_attributes();
    pa->set_name(a.name);
    pa->set_type(schema::Type::String().ToJSON());
    pa->set_required_for_import(true);
    pa->set_description(a.description);
  }
}

}  // namespace

// An empty result alone does not mean failure: a type without an identity and a null identity add
// nothing to `diags`, while a failed encoding adds an error. Callers that must tell these apart
// have to look at `diags`.
std::optional<tfplugin5::ResourceIdentityData> ProviderService::identityOf(
    const std::string& type_name, const schema::Value& state, Diagnostics* diags) const {
  const auto& identities = loaded().identities;
  auto it = identities.find(type_name);
  if (it == identities.end()) return std::nullopt;
  const schema::Value identity = schema::IdentityOf(it->second, state);
  if (identity.IsNull()) return std::nullopt;
  tfplugin5::ResourceIdentityData out;
  // at() throws when the key is missing, so identity_types must hold an entry for each name in
  // identities.
  auto status = EncodeDynamicValue(identity, loaded().identity_types.at(type_name),
                                   out.mutable_identity_data());
  if (!status) {
    diags->push_back(
        ErrorDiagnostic("The provider produced an invalid identity", status.error().message()));
    return std::nullopt;
  }
  return out;
}

std::string ProviderService::importTextOf(const tfplugin5::ImportResourceState::Request& req,
                                          Diagnostics* diags) const {
  // The text wins over the identity. An id "a" sent together with an identity gives "a" and the
  // identity is not looked at; an empty id without an identity gives the error and an empty text.
  // Only an empty id with an identity goes on below.
  if (!req.id().empty() || !req.has_identity()) {
    if (req.id().empty()) diags->push_back(ErrorDiagnostic("Import needs an identifier"));
    return req.id();
  }
  const auto& identities = loaded().identities;
  auto it = identities.find(req.type_name());
  if (it == identities.end()) {
    diags->push_back(ErrorDiagnostic(
        "Import by identity not supported",
        fmt::format("{} has no resource identity; import it by its text.", req.type_name())));
    return "";
  }
  auto identity =
      DecodeDynamicValue(req.identity().identity_data(), schema::IdentityType(it->second));
  if (!identity) {
    diags->push_back(ErrorDiagnostic("Invalid identity from the host", identity.error().message()));
    return "";
  }
  // The decoded identity is reduced to the same kind of text that an import by id carries, so the
  // caller handles both imports alike. An identity that decodes may still be refused here.
  auto text = schema::ImportTextOf(it->second, *identity);
  if (!text.ok()) {
    diags->push_back(ErrorDiagnostic("Invalid identity to import", text.error().message()));
    return "";
  }
  return *text;
}

grpc::Status ProviderService::GetResourceIdentitySchemas(
    grpc::ServerContext*, const tfplugin5::GetResourceIdentitySchemas::Request*,
    tfplugin5::GetResourceIdentitySchemas::Response* resp) {
  // Indexing the protobuf map creates the entry, which toProto then fills in place. A provider
  // without identities gives an empty map and no error.
  for (const auto& [name, schema] : loaded().identities) {
    toProto(schema, &(*resp->mutable_identity_schemas())[name]);
  }
  return grpc::Status::OK;
}

grpc::Status ProviderService::UpgradeResourceIdentity(
    grpc::ServerContext*, const tfplugin5::UpgradeResourceIdentity::Request* req,
    tfplugin5::UpgradeResourceIdentity::Response* resp) {
  return Answer(resp, [&](Diagnostics& diags) {
    const auto& identities = loaded().identities;
    auto it = identities.find(req->type_name());
    if (it == identities.end()) {
      diags.push_back(ErrorDiagnostic(
          "Unknown resource identity",
          fmt::format("This provider has no identity for the type \"{}\".", req->type_name())));
      return;
    }
    // Only the exact current version is taken, as nothing here converts between versions: a stored
    // version 0 against a known version 1 is refused, and so is a stored 2. Raising an identity's
    // version therefore makes identities stored under the old one fail here.
    if (req->version() != it->second.version) {
      diags.push_back(ErrorDiagnostic(
          "Unknown resource identity version",
          fmt::format("The stored identity of {} has version {}; this provider knows version {}.",
                      req->type_name(), req->version(), it->second.version)));
      return;
    }
    const schema::Type type = schema::IdentityType(it->second);
    // With equal versions the upgrade is a change of encoding only: the stored JSON is read with
    // the identity's type and written back as a dynamic value of that same type.
    auto identity = wire::DecodeJSONState(req->raw_identity().json(), type);
    if (!identity) {
      diags.push_back(ErrorDiagnostic("Invalid stored identity", identity.error().message()));
      return;
    }
    auto status = EncodeDynamicValue(*identity, type,
                                     resp->mutable_upgraded_identity()->mutable_identity_data());
    if (!status) {
      diags.push_back(ErrorDiagnostic("Invalid stored identity", status.error().message()));
    }
  });
}

grpc::Status ProviderService::ValidateListResourceConfig(
    grpc::ServerContext*, const tfplugin5::ValidateListResourceConfig::Request* req,
    tfplugin5::ValidateListResourceConfig::Response* resp) {
  return Answer(resp, [&](Diagnostics& diags) {
    const auto& list_types = loaded().list_types;
    auto it = list_types.find(req->type_name());
    if (it == list_types.end()) {
      // A type without a list schema cannot have its configuration decoded, so the provider is
      // asked with a default value instead and its own diagnostics become the answer.
      diags = loaded().provider->ValidateListResourceConfig(req->type_name(), schema::Value());
      return;
    }
    auto config = DecodeDynamicValue(req->config(), it->second);
    if (!config) {
      diags.push_back(
          ErrorDiagnostic("Invalid configuration from the host", config.error().message()));
      return;
    }
    diags = loaded().provider->ValidateListResourceConfig(req->type_name(), *config);
  });
}

// Writes straight to the gRPC stream. The status is OK even when listing failed, because problems
// travel as diagnostics inside the events.
grpc::Status ProviderService::ListResource(
    grpc::ServerContext* context, const tfplugin5::ListResource::Request* req,
    grpc::ServerWriter<tfplugin5::ListResource::Event>* writer) {
  ListResourceEvents(
      context, req, [writer](const tfplugin5::ListResource::Event& e) { return writer->Write(e); });
  return grpc::Status::OK;
}

// Needs no ServerWriter, as events leave through `write_event`. The provider pushes its results
// through the local `write`, which encodes them one at a time; a failure outside the provider's
// own events ends in the single write at the bottom.
void ProviderService::ListResourceEvents(
    grpc::ServerContext* context, const tfplugin5::ListResource::Request* req,
    const std::function<bool(const tfplugin5::ListResource::Event&)>& write_event) const {
  // The type serves only to encode resource objects, so an unknown name is no error here: the
  // pointer stays null and events go out without the object.
  const auto* resource_type = [&]() -> const schema::Type* {
    Diagnostics ignored;
    return resourceType(req->type_name(), &ignored);
  }();
  auto write = [&](const schema::ListResourceEvent& event) {
    // Tested before any encoding, so a cancelled call does no more of that work. The false goes
    // back to the provider's ListResource, as does the false of a failed write.
    if (context->IsCancelled()) return false;
    tfplugin5::ListResource::Event out;
    // A copy, because the event is const and encoding errors are added after the provider's own
    // diagnostics.
    Diagnostics diags = event.diagnostics;
    const auto& identities = loaded().identities;
    auto it = identities.find(req->type_name());
    if (!event.identity.IsNull() && it != identities.end()) {
      auto status = EncodeDynamicValue(event.identity, schema::IdentityType(it->second),
                                       out.mutable_identity()->mutable_identity_data());
      if (!status) {
        diags.push_back(
            ErrorDiagnostic("The provider produced an invalid identity", status.error().message()));
      }
    }
    out.set_display_name(base::Masked(event.display_name));
    // The object is sent only if the host asked for it, the type is known and the provider gave
    // one. An object that fails to encode adds an error, and the event is still sent with its name
    // and diagnostics.
    if (req->include_resource_object() && resource_type != nullptr &&
        !event.resource_object.IsNull()) {
      auto status =
          EncodeDynamicValue(event.resource_object, *resource_type, out.mutable_resource_object());
      if (!status) {
        diags.push_back(
            ErrorDiagnostic("The provider produced an invalid object", status.error().message()));
      }
    }
    AppendDiagnostics(diags, out.mutable_diagnostic());
    return write_event(out);
  };
  // Problems before the provider lists, or anything thrown, end the stream as one event.
  schema::ListResourceEvent failed;
  try {
    schema::ListResourceRequest r{req->type_name(), schema::Value(), req->include_resource_object(),
                                  req->limit()};
    const auto& list_types = loaded().list_types;
    auto it = list_types.find(req->type_name());
    // As in validation, a type without a list schema goes to the provider with a default value as
    // its configuration, and the request's config is left undecoded.
    auto config = it == list_types.end() ? base::Result<schema::Value>(schema::Value())
                                         : DecodeDynamicValue(req->config(), it->second);
    if (config) {
      r.config = std::move(*config);
      loaded().provider->ListResource(r, write);
      // This return keeps a finished listing away from the failure event below, which is reached
      // only after a failed decoding or a throw.
      return;
    }
    failed.diagnostics.push_back(
        ErrorDiagnostic("Invalid configuration from the host", config.error().message()));
  } catch (const std::exception& e) {
    failed.diagnostics.push_back(ErrorDiagnostic("Internal error in the provider", e.what()));
  } catch (...) {
    failed.diagnostics.push_back(
        ErrorDiagnostic("Internal error in the provider", "unknown exception"));
  }
  // Goes through the same `write`, so nothing is sent once the call is cancelled. Events written
  // before a throw have already left; this one follows them.
  write(failed);
}

}  // namespace plugin
