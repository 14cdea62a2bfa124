/*
 * Issues tokens for the password grant and checks the bearer token of later requests, both through
 * state.auth.
 */
#include <strings.h>

#include "api.h"

namespace emulator {

void HandleToken(State& state, const Request& req, Response& res) {
  const QueryFields form = ParseQuery(req.body);
  auto field = [&form](const char* name) {
    auto it = form.find(name);
    // An absent field reads as an empty string, so a request without grant_type gets the 400
    // below.
    return it == form.end() ? std::string() : it->second;
  };
  if (field("grant_type") != "password") {
    SendJson(res, 400,
             Json{{"error", "unsupported_grant_type"},
                  {"error_description", "only the password grant is supported"}});
    return;
  }
  auto grant = state.auth.PasswordGrant(field("username"), field("password"),
                                        state.config.token_lifetime, Clock::now());
  if (!grant) {
    SendJson(
        res, 401,
        Json{{"error", "invalid_grant"}, {"error_description", "invalid username or password"}});
    return;
  }
  ++state.stats.token_grants;
  Json body{{"access_token", grant->access_token}, {"token_type", "Bearer"}};
  // With a lifetime of zero or less the answer carries no expires_in at all.
  if (state.config.token_lifetime > 0) body["expires_in"] = state.config.token_lifetime;
  body["refresh_token"] = grant->refresh_token;
  SendJson(res, 200, body);
  res.SetHeader("Cache-Control", "no-store");
}

bool HasValidBearer(State& state, const Request& req) {
  const std::string value = req.Header("Authorization");
  constexpr std::size_t kSchemeLength = 7;  // "Bearer "
  // The scheme matches in any case, and the length test turns away a bare "Bearer " with no token.
  // For "bearer abc" the token passed on is "abc".
  if (value.size() <= kSchemeLength || strncasecmp(value.c_str(), "Bearer ", kSchemeLength) != 0) {
    return false;
  }
  return state.auth.IsValid(value.substr(kSchemeLength), Clock::now());
}

}  // namespace emulator
