// The guard of the services whose keys name parts of a request path.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace ksvrsdk {

// Keys are put into paths unchanged, so a part that ValidatePathPart refuses ("/", "?", "#",
// a control character, "." or "..") would make a request address another resource than the
// key names. Such a part is an error that names it (`what`, e.g. "event GUID"), classified as
// never sent; every other text, the empty one included, is fine. Each entry is (what, value).
base::Status CheckKeyParts(
    std::initializer_list<std::pair<std::string_view, const std::string*>> parts);

}  // namespace ksvrsdk
