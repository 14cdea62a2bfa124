// Checks a record set's profile before it is stored.
#pragma once

#include <string>

#include "http_util.h"

namespace emulator {

// Empty when the profile may be stored: its "@context" is one of the four pool schema URIs on
// `schema_host`, and a traffic-controller or directional profile has one "rdataInfo" entry per
// rdata entry. Otherwise the reason.
std::string CheckProfile(const Json& profile, const Json& rdata, const std::string& schema_host);

}  // namespace emulator
