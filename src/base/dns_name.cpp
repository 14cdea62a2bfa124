/*
 * Drops one trailing dot from the zone, then tries the cases in order; "notexample.com" in
 * "example.com." lacks the separating dot and becomes "notexample.com.example.com.".
 */
#include "base/dns_name.h"

namespace base {

std::string QualifiedOwner(std::string_view name, std::string_view zone) {
  const std::string bare_zone(zone.ends_with('.') ? zone.substr(0, zone.size() - 1) : zone);
  if (name.empty() || name == "@") return bare_zone + ".";
  if (name.ends_with('.')) return std::string(name);
  if (name == bare_zone || name.ends_with("." + bare_zone)) return std::string(name) + ".";
  return std::string(name) + "." + bare_zone + ".";
}

}  // namespace base
