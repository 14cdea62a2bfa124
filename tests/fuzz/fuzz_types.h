// The types the fuzz targets decode against, picked by the input's first byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "schema/host/type.h"

namespace fuzz {

const schema::Type& TypeFor(uint8_t selector);

}  // namespace fuzz
