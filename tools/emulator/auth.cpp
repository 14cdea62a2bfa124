/*
 * Checks name and password pairs and hands out random bearer tokens. PasswordGrant stores a token
 * twice: in tokens_, which IsValid prunes and searches, and in granted_, which keeps expired ones
 * too until RevokeAll.
 */
#include "auth.h"

#include <algorithm>

#include "random_id.h"

namespace emulator {

bool ConstantTimeEquals(const std::string& a, const std::string& b) {
  const std::size_t n = std::max(a.size(), b.size());
  // Bytes past the shorter string count as zero, so without this length bit "a" would equal "a"
  // followed by a NUL byte.
  unsigned diff = a.size() == b.size() ? 0U : 1U;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned>(x ^ y);
  }
  return diff == 0;
}

Auth::Auth(std::vector<std::pair<std::string, std::string>> users) : users_(std::move(users)) {}

std::optional<Grant> Auth::PasswordGrant(const std::string& username, const std::string& password,
                                         std::int64_t lifetime, Clock::time_point now) {
  bool accepted = false;
  for (const auto& [name, secret] : users_) {
    // The bitwise & evaluates both comparisons, where && would skip the password for an unknown
    // name.
    const bool match = ConstantTimeEquals(name, username) & ConstantTimeEquals(secret, password);
    accepted = accepted || match;
  }
  if (!accepted) return std::nullopt;
  Token token{RandomHex(32), std::nullopt};
  if (lifetime > 0) token.expires = now + std::chrono::seconds(lifetime);
  tokens_.push_back(token);
  granted_.push_back(Grant{token.value, RandomHex(32)});
  return granted_.back();
}

bool Auth::IsValid(const std::string& token, Clock::time_point now) {
  std::erase_if(tokens_, [now](const Token& t) { return t.expires && *t.expires <= now; });
  bool found = false;
  // The comparison stands left of || so that it runs for every token, even after a match.
  for (const Token& t : tokens_) found = ConstantTimeEquals(t.value, token) || found;
  return found;
}

}  // namespace emulator
