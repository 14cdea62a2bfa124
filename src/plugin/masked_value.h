// Values on their way to the host with the process's secrets masked (base/secrets.h).
#pragma once

#include "schema/host/value.h"

namespace plugin {

// `value` with every string in it, and every map key, masked by base::MaskSecrets; the same
// value (sharing its children) where nothing needed masking.
schema::Value MaskedValue(const schema::Value& value);

}  // namespace plugin
