// MoveResourceState of the provider service: the source's stored JSON state decoded with the
// source type's schema (which must be one of this provider's), the target's state encoded
// with the target type's.
#include <fmt/format.h>

#include <exception>

#include "plugin/convert.h"
#include "plugin/dynamic_value.h"
#include "plugin/provider_service.h"
#include "plugin/wire/json_state.h"

namespace plugin {

namespace {

using schema::Diagnostics;
using schema::ErrorDiagnostic;

}  // namespace

grpc::Status ProviderService::MoveResourceState(grpc::ServerContext*,
                                                const tfplugin5::MoveResourceState::Request* req,
                                                tfplugin5::MoveResourceState::Response* resp) {
  Diagnostics diags;
  try {
    const schema::Type* source = resourceType(req->source_type_name(), &diags);
    const schema::Type* target = resourceType(req->target_type_name(), &diags);
    schema::MoveResourceStateRequest r;
    if (source != nullptr && target != nullptr) {
      r.source_provider_address = req->source_provider_address();
      r.source_type_name = req->source_type_name();
      r.source_schema_version = req->source_schema_version();
      r.target_type_name = req->target_type_name();
      auto state = wire::DecodeJSONState(req->source_state().json(), *source);
      if (!state) {
        diags.push_back(
            ErrorDiagnostic("Invalid stored state of the moved resource", state.error().message()));
      } else {
        r.source_state = std::move(*state);
        auto out = provider_->MoveResourceState(r);
        diags.insert(diags.end(), out.diagnostics.begin(), out.diagnostics.end());
        if (!schema::HasError(out.diagnostics)) {
          resp->set_target_private(out.target_private);
          if (auto id = identityOf(r.target_type_name, out.target_state, &diags)) {
            *resp->mutable_target_identity() = std::move(*id);
          }
          auto status = EncodeDynamicValue(out.target_state, *target, resp->mutable_target_state());
          if (!status) {
            diags.push_back(ErrorDiagnostic("The provider produced an invalid moved state",
                                            status.error().message()));
          }
        }
      }
    }
  } catch (const std::exception& e) {
    diags.push_back(ErrorDiagnostic("Internal error in the provider", e.what()));
  } catch (...) {
    diags.push_back(ErrorDiagnostic("Internal error in the provider", "unknown exception"));
  }
  AppendDiagnostics(diags, resp->mutable_diagnostics());
  return grpc::Status::OK;
}

}  // namespace plugin
