// The one way a handler of the provider service answers: its diagnostics go with the reply,
// and whatever it throws becomes one more error diagnostic, so the host always gets an OK status.
#pragma once

#include <grpcpp/grpcpp.h>

#include <exception>

#include "plugin/convert.h"
#include "schema/host/diagnostics.h"

namespace plugin {

template <class Response, class Body>
grpc::Status Answer(Response* resp, Body&& body) {
  schema::Diagnostics diags;
  try {
    body(diags);
  } catch (const std::exception& e) {
    diags.push_back(schema::ErrorDiagnostic("Internal error in the provider", e.what()));
  } catch (...) {
    diags.push_back(schema::ErrorDiagnostic("Internal error in the provider", "unknown exception"));
  }
  AppendDiagnostics(diags, resp->mutable_diagnostics());
  return grpc::Status::OK;
}

}  // namespace plugin
