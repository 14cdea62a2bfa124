// Whether an object the service holds holds what a change sent, member by member.
#pragma once

#include <nlohmann/json.hpp>

namespace kestovar {

// Whether `found` holds what `sent` asked for: every member of a sent object is in the found one
// with an equal value (the service may add members of its own); anything else must be equal.
bool holdsMembers(const nlohmann::json& found, const nlohmann::json& sent);

}  // namespace kestovar
