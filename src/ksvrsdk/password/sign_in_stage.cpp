#include <strings.h>

#include "ksvrsdk/password/password.h"
#include "ksvrsdk/request_error.h"

namespace ksvrsdk::password {
namespace {

constexpr int kUnauthorized = 401;

class SignInStage : public Transport {
 public:
  SignInStage(std::shared_ptr<Transport> inner, std::shared_ptr<TokenSource> tokens)
      : inner_(std::move(inner)), tokens_(std::move(tokens)) {}

  base::Result<ResponsePtr> RoundTrip(const HTTPRequest& request) override {
    auto token = tokens_->Token(request.deadline);
    // Without a token the request itself never went out, whatever happened to the grant.
    if (!token.ok()) return Classified(token.error(), Delivery::kNotSent);
    HTTPRequest authorised = request;
    std::erase_if(authorised.headers, [](const auto& header) {
      return strcasecmp(header.first.c_str(), "Authorization") == 0;
    });
    authorised.headers.emplace_back("Authorization", token->Type() + " " + token->AccessToken);
    auto response = inner_->RoundTrip(authorised);
    if (response.ok() && (*response)->status_code == kUnauthorized) {
      tokens_->Revoked(token->AccessToken);
    }
    return response;
  }

  void Interrupt() override { inner_->Interrupt(); }

 private:
  std::shared_ptr<Transport> inner_;
  std::shared_ptr<TokenSource> tokens_;
};

}  // namespace

std::shared_ptr<Transport> NewSignInStage(std::shared_ptr<Transport> inner,
                                          std::shared_ptr<TokenSource> tokens) {
  return std::make_shared<SignInStage>(std::move(inner), std::move(tokens));
}

}  // namespace ksvrsdk::password
