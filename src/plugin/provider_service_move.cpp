// MoveResourceState of the provider service: the source's stored JSON state decoded with the
// source type's schema (which must be one of this provider's), the target's state encoded
// with the target type's, its identity with it.
#include "base/secrets.h"
#include "plugin/answer.h"
#include "plugin/dynamic_value.h"
#include "plugin/provider_service.h"
#include "plugin/wire/json_state.h"

namespace plugin {

using schema::Diagnostics;
using schema::ErrorDiagnostic;

void ProviderService::moveState(const tfplugin5::MoveResourceState::Request& req,
                                tfplugin5::MoveResourceState::Response* resp,
                                Diagnostics* diags) const {
  // Both names are looked up before the test, so a request with two unknown types reports both at
  // once. Past the test both pointers can be dereferenced.
  const schema::Type* source = resourceType(req.source_type_name(), diags);
  const schema::Type* target = resourceType(req.target_type_name(), diags);
  if (source == nullptr || target == nullptr) return;
  auto state = wire::DecodeJSONState(req.source_state().json(), *source);
  if (!state) {
    diags->push_back(
        ErrorDiagnostic("Invalid stored state of the moved resource", state.error().message()));
    return;
  }
  // The source's address and schema version play no part in the decoding above; they are handed on
  // for the provider to judge. The state is moved from and must not be used afterwards.
  auto out = loaded().provider->MoveResourceState(
      {req.source_provider_address(), req.source_type_name(), req.source_schema_version(),
       std::move(*state), req.target_type_name()});
  // Appended before the error test, so the provider's warnings reach the host on success too.
  // After an error no target field is set.
  diags->insert(diags->end(), out.diagnostics.begin(), out.diagnostics.end());
  if (schema::HasError(out.diagnostics)) return;
  resp->set_target_private(base::Masked(out.target_private));
  // A target without an identity leaves the field unset and the move goes on. If encoding the
  // identity fails, the error is in `diags` and the state below is still encoded.
  if (auto id = identityOf(req.target_type_name(), out.target_state, diags)) {
    *resp->mutable_target_identity() = std::move(*id);
  }
  auto status = EncodeDynamicValue(out.target_state, *target, resp->mutable_target_state());
  if (!status) {
    diags->push_back(
        ErrorDiagnostic("The provider produced an invalid moved state", status.error().message()));
  }
}

grpc::Status ProviderService::MoveResourceState(grpc::ServerContext*,
                                                const tfplugin5::MoveResourceState::Request* req,
                                                tfplugin5::MoveResourceState::Response* resp) {
  return Answer(resp, [&](Diagnostics& diags) { moveState(*req, resp, &diags); });
}

}  // namespace plugin
