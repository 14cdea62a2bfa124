#include <fmt/format.h>

#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/ksvrsdk.h"

namespace ksvrsdk {

base::Result<HTTPRequest> Client::NewRequest(const std::string& method, const std::string& uri,
                                             const Payload& payload) const {
  URL url = BaseURL;
  const size_t question = uri.find('?');
  url.Path += fmt::format("{}/{}", "v1", uri.substr(0, question));
  if (question != std::string::npos) url.RawQuery = uri.substr(question + 1);

  HTTPRequest request;
  request.method = method;
  request.url = url.String();
  if (payload) request.body = EncodeJSON(*payload);
  request.headers = {{"Content-Type", "application/json"},
                     {"Accept", "application/json"},
                     {"User-Agent", UserAgent}};
  return request;
}

base::Result<ResponsePtr> Client::GetResultByURI(const std::string& uri) const {
  auto request = NewRequest("GET", uri, std::nullopt);
  if (!request.ok()) return request.error();
  return HTTPClient->Do(*request);
}

}  // namespace ksvrsdk
