#include <fmt/format.h>

#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/ksvrsdk.h"

namespace ksvrsdk {
namespace {

// "<METHOD> <url>: <text>", a request that never went out.
base::Error notSent(const HTTPRequest& request, const std::string& text) {
  return ClassifiedError(fmt::format("{} {}: {}", request.method, RedactURL(request.url), text),
                         Delivery::kNotSent);
}

}  // namespace

base::Result<HTTPRequest> Client::NewRequest(const std::string& method, const std::string& uri,
                                             const Payload& payload) const {
  URL url = BaseURL;
  const size_t question = uri.find('?');
  const std::string path = uri.substr(0, question);
  url.Path += "v1/";
  url.Path += path;
  if (question != std::string::npos) url.RawQuery = uri.substr(question + 1);

  HTTPRequest request;
  request.method = method;
  request.url = url.String();
  if (auto valid = ValidateRelativePath(path); !valid.ok()) {
    return notSent(request, valid.error().message());
  }
  if (payload) request.body = EncodeJSON(*payload);
  request.headers = {{"Content-Type", "application/json"},
                     {"Accept", "application/json"},
                     {"User-Agent", UserAgent}};
  return request;
}

base::Result<ResponsePtr> Client::send(Transport& via, const HTTPRequest& request) const {
  if (Stopped()) return notSent(request, "request not sent: the client was stopped");
  return via.RoundTrip(request);
}

base::Result<ResponsePtr> Client::GetResultByURI(const std::string& uri) const {
  auto request = NewRequest("GET", uri, std::nullopt);
  if (!request.ok()) return request.error();
  return send(*HTTPClient, *request);
}

}  // namespace ksvrsdk
