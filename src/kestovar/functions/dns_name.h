// Owner names and zones as written in a configuration: a zone is fully qualified, with or
// without its final dot; an owner name follows the zone-file rule (relative to the zone unless
// it ends in a dot; "@" and the empty name are the zone itself).
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kestovar::functions {

// The fully qualified name, ending in a dot: "www" in "example.com" -> "www.example.com.".
// A name ending in a dot is returned as it is and must lie in the zone. The errors say what is
// wrong with the text without naming the argument.
base::Result<std::string> Fqdn(std::string_view name, std::string_view zone);

// The name relative to the zone: "www.example.com." (or without the final dot) in
// "example.com." -> "www"; the zone itself -> "@". The name must lie in the zone.
base::Result<std::string> RelativeName(std::string_view name, std::string_view zone);

// A zone's text checked and ending in a dot; "." is the root.
base::Result<std::string> ZoneName(std::string_view zone);

}  // namespace kestovar::functions
