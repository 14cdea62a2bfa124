// The function calls of the provider service: the signatures read at construction, each
// argument decoded with its parameter's type, the answer or the function's error.
#include <fmt/format.h>

#include <exception>

#include "base/secrets.h"
#include "plugin/convert.h"
#include "plugin/dynamic_value.h"
#include "plugin/provider_service.h"
#include "plugin/wire/valid_utf8.h"

namespace plugin {

namespace {

// The text is masked before it is made valid UTF-8, since a protobuf string field has to hold
// valid UTF-8. The argument index is sent only when the error has one; the test is for presence,
// so index 0 is sent too.
void setError(tfplugin5::CallFunction::Response* resp, const schema::FunctionError& error) {
  auto* e = resp->mutable_error();
  e->set_text(wire::ValidUTF8(base::Masked(error.text)));
  if (error.argument) e->set_function_argument(*error.argument);
}

void call(const std::map<std::string, schema::FunctionSignature>& functions,
          schema::ProtocolProvider& provider, const tfplugin5::CallFunction::Request& req,
          tfplugin5::CallFunction::Response* resp) {
  auto it = functions.find(req.name());
  if (it == functions.end()) {
    setError(resp, {fmt::format("this provider has no function \"{}\"", req.name()), {}});
    return;
  }
  const auto& params = it->second.parameters;
  // Checked before the loop below, which indexes params by argument position. With two parameters
  // and three arguments the text ends in "takes 2 arguments, got 3", and no single argument is
  // blamed.
  if (static_cast<size_t>(req.arguments_size()) != params.size()) {
    setError(resp, {fmt::format("{} takes {} arguments, got {}", req.name(), params.size(),
                                req.arguments_size()),
                    {}});
    return;
  }
  std::vector<schema::Value> args;
  for (int i = 0; i < req.arguments_size(); ++i) {
    // The position alone picks the type. The first argument that fails to decode ends the call
    // with its zero-based index, so the provider runs only with a full list in request order.
    auto v = DecodeDynamicValue(req.arguments(i), params[static_cast<size_t>(i)].type);
    if (!v) {
      setError(resp, {fmt::format("invalid value from the host: {}", v.error().message()), i});
      return;
    }
    args.push_back(std::move(*v));
  }
  auto out = provider.CallFunction(req.name(), args);
  if (out.error) {
    setError(resp, *out.error);
    return;
  }
  auto status = EncodeDynamicValue(out.result, it->second.return_type, resp->mutable_result());
  if (!status) {
    setError(resp, {"the provider produced an invalid result: " + status.error().message(), {}});
  }
}

}  // namespace

grpc::Status ProviderService::GetFunctions(grpc::ServerContext*,
                                           const tfplugin5::GetFunctions::Request*,
                                           tfplugin5::GetFunctions::Response* resp) {
  *resp->mutable_functions() = loaded().schema.functions();
  return grpc::Status::OK;
}

grpc::Status ProviderService::CallFunction(grpc::ServerContext*,
                                           const tfplugin5::CallFunction::Request* req,
                                           tfplugin5::CallFunction::Response* resp) {
  try {
    // loaded() stands inside the try because the first call may have to make the provider and read
    // its schema; a throw from there becomes a function error as well.
    call(loaded().functions, *loaded().provider, *req, resp);
  } catch (const std::exception& e) {
    // Drops whatever was filled in before the throw, so the answer holds the error alone.
    resp->Clear();
    setError(resp, {std::string("internal error in the provider: ") + e.what(), {}});
  } catch (...) {
    resp->Clear();
    setError(resp, {"internal error in the provider: unknown exception", {}});
  }
  return grpc::Status::OK;
}

}  // namespace plugin
