/*
 * Fills the settings of a password grant from a user's sign-in; NewConfig goes through Endpoint
 * and TokenURL, so the base URL alone decides where the grant is posted.
 */
#include <fmt/format.h>

#include "ksvrsdk/password/password.h"

namespace ksvrsdk::password {

std::string TokenURL(std::string_view base_url) {
  return fmt::format("{}/{}/authorization/token", base_url, "v1");
}

OAuthEndpoint Endpoint(std::string_view base_url) { return {"", TokenURL(base_url)}; }

Config NewConfig(const std::string& username, const std::string& password,
                 const std::string& base_url) {
  Config c;
  c.Username = username;
  c.Password = password;
  c.Endpoint = Endpoint(base_url);
  return c;
}

}  // namespace ksvrsdk::password
