// Sign-in by the OAuth 2.0 resource-owner password grant: its settings, the token sources and
// the HTTP client that puts the bearer token on every request.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "ksvrsdk/http.h"

namespace ksvrsdk::password {

struct OAuthEndpoint {
  std::string AuthURL;
  std::string TokenURL;
};

// Settings of the password grant; shared read-only by the client and its token source.
struct Config {
  std::string ClientID;
  std::string ClientSecret;
  std::string Username;
  std::string Password;
  OAuthEndpoint Endpoint;
  std::vector<std::string> Scopes;
};

// "<base_url>/v1/authorization/token"; the base URL text is used unchanged, so one ending in
// "/" gives a doubled slash.
std::string TokenURL(std::string_view base_url);
// No authorisation URL; the token URL of `base_url`.
OAuthEndpoint Endpoint(std::string_view base_url);
// The grant settings for a user: no client id, secret or scopes.
Config NewConfig(const std::string& username, const std::string& password,
                 const std::string& base_url);

struct Token {
  std::string AccessToken;
  std::string TokenType;
  std::string RefreshToken;
  // Absent when the grant answer gave no lifetime: such a token never runs out.
  std::optional<std::chrono::steady_clock::time_point> Expiry;
  // The lifetime the grant answer gave (zero when none).
  std::chrono::seconds Lifetime{0};

  // True while the token has an access token and is not about to expire: more than 10 seconds
  // from its expiry, or a fifth of its lifetime for tokens that live less than 50 seconds, so
  // that short-lived tokens are still shared instead of granted for every request.
  bool Valid(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now()) const;
  // The authorisation scheme: "Bearer" unless the grant answer named another.
  std::string Type() const;
};

class TokenSource {
 public:
  virtual ~TokenSource() = default;
  // A token, or the error of the grant; waits for a grant in flight until `until` at the latest.
  virtual base::Result<password::Token> Token(Deadline until) = 0;
  // The service refused `access_token` (401): a cached copy of it is dropped, so that the next
  // Token() makes a new grant. A token that was replaced already is left alone.
  virtual void Revoked(const std::string& access_token) { (void)access_token; }
};

// A token source that performs one password grant per call through `transport`, marked as a
// repeatable request so that the retry stage of `transport` sends it again after a 5xx answer
// or a failed connection. Its errors never contain the password or a token.
std::unique_ptr<TokenSource> NewGrantTokenSource(std::shared_ptr<const Config> conf,
                                                 std::shared_ptr<Transport> transport);

// Keeps the token of `source` while it is valid. Thread-safe: one grant runs at a time, and
// callers that arrive during it share its outcome, a token or an error. A failed grant stays the
// answer for as long as it took (1 to 60 seconds), so that requests queued behind an
// unreachable service fail together instead of each waiting out its own attempt. The refresh
// token is never used: a token that ran out is replaced by a new grant.
std::shared_ptr<TokenSource> NewReuseTokenSource(std::unique_ptr<TokenSource> source);

// The caching password-grant token source of `conf`.
std::shared_ptr<TokenSource> NewTokenSource(std::shared_ptr<const Config> conf,
                                            std::shared_ptr<Transport> transport);

// The sign-in stage: puts "Authorization: <type> <token>" on its own copy of each request, the
// token from `tokens`; a failed grant fails the request before sending. A 401 answer (the
// service refused the token, and so the request) drops that token, so that the retry stage's
// resend gets a new grant.
std::shared_ptr<Transport> NewSignInStage(std::shared_ptr<Transport> inner,
                                          std::shared_ptr<TokenSource> tokens);

}  // namespace ksvrsdk::password
