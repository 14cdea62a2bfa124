// What to check or do about the error of a resource or data-source operation, as the detail of
// its diagnostic: the credentials after a refused sign-in, the base URL and the network when the
// service cannot be reached, what a server error leaves behind, and references or `depends_on`
// when the pool a probe, event or notification belongs to does not exist yet. The error's own
// text stays the summary.
#pragma once

#include <string>

#include "base/result.h"

namespace kestovar {

// The detail for `error`; "" when there is nothing to add. The credentials' advice is given in
// full once per process and named briefly after that, since one wrong password fails every
// resource of a run.
std::string ErrorAdvice(const base::Error& error);

}  // namespace kestovar
