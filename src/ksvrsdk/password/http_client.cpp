#include <strings.h>

#include <cctype>

#include <fmt/format.h>

#include "ksvrsdk/password/password.h"
#include "ksvrsdk/request_error.h"
#include "ksvrsdk/url.h"

namespace ksvrsdk::password {
namespace {

constexpr int kUnauthorized = 401;

// "Get", "Post", … as Go's HTTP client names the operation in its errors.
std::string operationName(const std::string& method) {
  std::string name;
  for (const char c : method) {
    name.push_back(name.empty() ? c
                                : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return name;
}

std::string requestText(const HTTPRequest& request) {
  return fmt::format("{} \"{}\": ", operationName(request.method), RedactURL(request.url));
}

}  // namespace

HTTPClient::HTTPClient(std::shared_ptr<Transport> transport, std::shared_ptr<TokenSource> tokens)
    : transport_(std::move(transport)), tokens_(std::move(tokens)) {}

base::Result<ResponsePtr> HTTPClient::Do(const HTTPRequest& request) const {
  auto token = tokens_->Token();
  // Without a token the request itself never went out, whatever happened to the grant.
  if (!token.ok()) {
    return ClassifiedError(requestText(request) + token.error().message(), Delivery::kNotSent);
  }
  auto response = sendWith(request, *token);
  if (!response.ok() || (*response)->status_code != kUnauthorized) return response;
  // The service refused the token, so it did not carry the request out: once more with a new one.
  tokens_->Revoked(token->AccessToken);
  auto renewed = tokens_->Token();
  if (!renewed.ok() || renewed->AccessToken == token->AccessToken) return response;
  return sendWith(request, *renewed);
}

base::Result<ResponsePtr> HTTPClient::sendWith(const HTTPRequest& request,
                                               const Token& token) const {
  HTTPRequest authorised = request;
  std::erase_if(authorised.headers, [](const auto& header) {
    return strcasecmp(header.first.c_str(), "Authorization") == 0;
  });
  authorised.headers.emplace_back("Authorization", token.Type() + " " + token.AccessToken);
  auto response = transport_->RoundTrip(authorised);
  if (!response.ok()) return response.error().WithPrefix(requestText(request));
  return response;
}

std::shared_ptr<HTTPClient> NewHTTPClient(std::shared_ptr<const Config> conf,
                                          std::shared_ptr<Transport> transport) {
  return std::make_shared<HTTPClient>(transport, NewTokenSource(std::move(conf), transport));
}

}  // namespace ksvrsdk::password
