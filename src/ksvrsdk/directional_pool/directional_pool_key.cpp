/*
 * Renders the paths and query strings for directional groups. The geo and IP keys turn themselves
 * into a general key with the type "geo" or "ip" and let that key do the formatting, so both kinds
 * keep one layout.
 */
#include <fmt/format.h>

#include "ksvrsdk/directional_pool/directional_pool.h"

namespace ksvrsdk {

std::string DirectionalPoolKey::URI() const {
  if (Name.empty()) return fmt::format("{}/dirgroups/{}", Account.URI(), Type);
  return fmt::format("{}/dirgroups/{}/{}", Account.URI(), Type, Name);
}

// Only a non-empty query brings sort=NAME with it: "eu" at offset 100 ends in
// "?sort=NAME&query=eu&offset=100", and no query in "?offset=100".
std::string DirectionalPoolKey::QueryURI(const std::string& query, int64_t offset) const {
  if (!query.empty()) return fmt::format("{}?sort=NAME&query={}&offset={}", URI(), query, offset);
  return fmt::format("{}?offset={}", URI(), offset);
}

DirectionalPoolKey GeoDirectionalPoolKey::DirectionalPoolKey() const {
  return {Account, "geo", Name};
}

std::string GeoDirectionalPoolKey::URI() const { return DirectionalPoolKey().URI(); }

std::string GeoDirectionalPoolKey::QueryURI(const std::string& query, int64_t offset) const {
  return DirectionalPoolKey().QueryURI(query, offset);
}

DirectionalPoolKey IPDirectionalPoolKey::DirectionalPoolKey() const {
  return {Account, "ip", Name};
}

std::string IPDirectionalPoolKey::URI() const { return DirectionalPoolKey().URI(); }

std::string IPDirectionalPoolKey::QueryURI(const std::string& query, int64_t offset) const {
  return DirectionalPoolKey().QueryURI(query, offset);
}

}  // namespace ksvrsdk
