// Unpredictable identifiers from the kernel's random source.
#pragma once

#include <cstddef>
#include <string>

namespace emulator {

// `bytes` random bytes as lower-case hex.
std::string RandomHex(std::size_t bytes);

}  // namespace emulator
