/*
 * Checks that one JSON value covers another, comparing members at the top level only.
 */
#include "kestovar/change/holds_members.h"

namespace kestovar {

bool holdsMembers(const nlohmann::json& found, const nlohmann::json& sent) {
  if (!sent.is_object() || !found.is_object()) return sent == found;
  for (auto it = sent.begin(); it != sent.end(); ++it) {
    auto at = found.find(it.key());
    // Nested objects must be equal in full; an extra member inside one makes this false.
    if (at == found.end() || *at != it.value()) return false;
  }
  return true;
}

}  // namespace kestovar
