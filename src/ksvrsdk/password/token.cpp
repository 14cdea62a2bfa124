#include <strings.h>

#include "ksvrsdk/password/password.h"

namespace ksvrsdk::password {

bool Token::Valid(std::chrono::steady_clock::time_point now) const {
  if (AccessToken.empty()) return false;
  return !Expiry || now + std::chrono::seconds(10) <= *Expiry;
}

std::string Token::Type() const {
  if (TokenType.empty() || strcasecmp(TokenType.c_str(), "bearer") == 0) return "Bearer";
  return TokenType;
}

}  // namespace ksvrsdk::password
