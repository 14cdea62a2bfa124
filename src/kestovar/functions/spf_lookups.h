// The DNS lookups an SPF policy costs (RFC 7208, section 4.6.4): a receiver gives up with a
// permanent error after 10 of them.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace kestovar::functions {

inline constexpr int64_t kSpfLookupLimit = 10;

// How many of the terms of `text` query DNS: the mechanisms include, a, mx, ptr and exists and
// the modifier redirect (all, ip4, ip6, exp and unknown modifiers cost none). The lookups of
// included policies are not followed. `text` must be an SPF record: "v=spf1" (any letter case)
// alone or followed by a space; an unknown mechanism, an include, exists or redirect without
// its domain, and a second redirect or exp are errors, as they are for receivers.
base::Result<int64_t> SpfLookups(std::string_view text);

}  // namespace kestovar::functions
