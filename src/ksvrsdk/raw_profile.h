// The profile of a record set as a generic JSON object. nlohmann::json keeps object members in
// ascending byte order of their names, which is the order they are written in. A null value
// means "no profile".
#pragma once

#include <nlohmann/json.hpp>

namespace ksvrsdk {

using RawProfile = nlohmann::json;

}  // namespace ksvrsdk
