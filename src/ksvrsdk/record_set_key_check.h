// The guard of the services whose paths hang below a record set's path.
#pragma once

#include "base/result.h"
#include "ksvrsdk/key_part.h"
#include "ksvrsdk/rrset.h"

namespace ksvrsdk {

inline base::Status CheckRRSetKeyParts(const RRSetKey& key) { return key.Validate(); }

}  // namespace ksvrsdk
