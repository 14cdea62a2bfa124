/*
 * Decides whether a token is still usable and which scheme name precedes it in the Authorization
 * header.
 */
#include <strings.h>

#include <algorithm>

#include "ksvrsdk/password/password.h"

namespace ksvrsdk::password {

bool Token::Valid(std::chrono::steady_clock::time_point now) const {
  if (AccessToken.empty()) return false;
  if (!Expiry) return true;
  // A 20 s lifetime gives a 4 s margin and 3600 s the full 10; so does an expiry with zero
  // Lifetime.
  const std::chrono::milliseconds margin =
      Lifetime > std::chrono::seconds(0)
          ? std::min<std::chrono::milliseconds>(std::chrono::seconds(10),
                                                std::chrono::milliseconds(Lifetime) / 5)
          : std::chrono::seconds(10);
  return now + margin < *Expiry;
}

std::string Token::Type() const {
  if (TokenType.empty() || strcasecmp(TokenType.c_str(), "bearer") == 0) return "Bearer";
  return TokenType;
}

}  // namespace ksvrsdk::password
