// The `timeouts` block of every resource type: how long a create, update or delete may take,
// chiefly waiting for the service's tasks, before its outcome counts as unknown.
#pragma once

#include <chrono>
#include <string>

#include "base/result.h"
#include "schema/framework/resource.h"

namespace kestovar {

inline constexpr std::chrono::minutes kDefaultTimeout{20};

// `resource` with a `timeouts` block (`create`, `update`, `delete`, each a duration such as
// "30s", "10m" or "1h30m"; default kDefaultTimeout), its create, update and delete each
// running under the deadline that the block gives. An update that changes nothing but the block
// sends nothing to the service.
schema::Resource withTimeouts(schema::Resource resource);

// A duration as the host's configurations write them: a sequence of decimal numbers, each
// with a unit "ms", "s", "m" or "h" ("1h30m", "1.5h", "90s"); not negative.
base::Result<std::chrono::milliseconds> ParseDuration(const std::string& text);

}  // namespace kestovar
