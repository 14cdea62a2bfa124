// Zone and owner-name normalisation: zones carry a trailing dot, owner names are fully qualified.
#pragma once

#include <string>

namespace emulator {

// "zone1" -> "zone1."; "zone1." stays.
std::string NormalizeZone(const std::string& zone);

// Owner name `name` of zone `zone` (normalised) made absolute: "app" -> "app.zone1.",
// "app.zone1" -> "app.zone1.", "app.zone1." stays, "zone1" or "@" -> "zone1.".
std::string QualifyName(const std::string& name, const std::string& zone);

}  // namespace emulator
