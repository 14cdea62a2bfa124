// Checks on the texts that go into request paths, so that outside input cannot change what a
// request addresses.
#pragma once

#include <string_view>

#include "base/result.h"

namespace ksvrsdk {

// Refuses a value that is to become one segment of a request path when it would address
// something else: "." or "..", or a text holding "/", "?", "#" or a control character. Empty
// values pass (the paths leave such parts out). `name` names the value in the error:
//   invalid zone "../other.": a request path part may not hold "/"
base::Status ValidatePathPart(std::string_view name, std::string_view value);

// Refuses a relative request path (without its query) holding a "." or ".." segment or a
// control character: such a path would not go out as the service's paths are built.
base::Status ValidateRelativePath(std::string_view path);

}  // namespace ksvrsdk
