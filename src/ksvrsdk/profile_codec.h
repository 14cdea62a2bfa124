// The conversions between the typed profiles and the generic RawProfile, used by the typed
// profiles' RawProfile() members and the RawProfile getters.
#pragma once

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "ksvrsdk/profile.h"

namespace ksvrsdk {

// A new RawProfile from the profile's fields by their JSON keys; fields written only when not
// zero are left out when zero. Never fails.
RawProfile EncodeProfile(const TCPoolProfile& value);
RawProfile EncodeProfile(const RDPoolProfile& value);
RawProfile EncodeProfile(const SBPoolProfile& value);
RawProfile EncodeProfile(const DirPoolProfile& value);

// Fills *target from the generic object `source`: members are matched to fields by JSON key,
// exactly or else ignoring letter case; members no field takes, and values that do not convert
// to their field's type, are errors. Decoding goes on past errors and gathers them into one
// "%d error(s) decoding:\n\n%s" error; *target keeps whatever was filled.
base::Status DecodeProfile(const nlohmann::json& source, TCPoolProfile* target);
base::Status DecodeProfile(const nlohmann::json& source, RDPoolProfile* target);
base::Status DecodeProfile(const nlohmann::json& source, SBPoolProfile* target);
base::Status DecodeProfile(const nlohmann::json& source, DirPoolProfile* target);

}  // namespace ksvrsdk
