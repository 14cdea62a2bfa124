// Shared message parts of the codecs: kind names and the attribute path before an error.
#pragma once

#include <cstddef>
#include <string>

#include "base/result.h"
#include "schema/host/type.h"

namespace plugin::wire {

// "string", "list", "object", ...
const char* TypeKindName(schema::TypeKind kind);

// The error placed under a step of the value's path: `attribute "name": `, `element 3: `,
// `key "k": `.
base::Error AtAttribute(const base::Error& error, const std::string& name);
base::Error AtElement(const base::Error& error, size_t index);
base::Error AtKey(const base::Error& error, const std::string& key);

}  // namespace plugin::wire
