// Owner names as the service resolves them within their zone.
#pragma once

#include <string>
#include <string_view>

namespace base {

// The fully qualified form of owner name `name` in `zone` (given with or without its trailing
// dot), ending in ".": "" and "@" are the apex; a name ending in "." is already qualified, and
// so is the bare zone name or a name ending in "." and the bare zone name; any other name is
// relative to the zone. Letter case is kept and compared as it is.
std::string QualifiedOwner(std::string_view name, std::string_view zone);

}  // namespace base
