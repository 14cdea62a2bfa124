// Accounts and the bearer tokens granted to them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace emulator {

using Clock = std::chrono::steady_clock;

struct Grant {
  std::string access_token;
  std::string refresh_token;
};

class Auth {
 public:
  explicit Auth(std::vector<std::pair<std::string, std::string>> users);

  // A new token for valid credentials; nullopt otherwise. `lifetime` 0 never expires.
  std::optional<Grant> PasswordGrant(const std::string& username, const std::string& password,
                                     std::int64_t lifetime, Clock::time_point now);

  // Whether `token` was granted and has not run out or been revoked.
  bool IsValid(const std::string& token, Clock::time_point now);

  void RevokeAll() {
    tokens_.clear();
    granted_.clear();
  }

  // Every grant since the start or the last RevokeAll, for tests that look for leaked tokens.
  const std::vector<Grant>& Granted() const { return granted_; }

 private:
  struct Token {
    std::string value;
    std::optional<Clock::time_point> expires;
  };

  std::vector<std::pair<std::string, std::string>> users_;
  std::vector<Token> tokens_;
  std::vector<Grant> granted_;
};

// Compares without an early exit, so the time taken does not tell how much of a secret matched.
bool ConstantTimeEquals(const std::string& a, const std::string& b);

}  // namespace emulator
