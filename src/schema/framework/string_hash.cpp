#include "schema/framework/string_hash.h"

#include <zlib.h>

namespace schema {

int64_t HashString(std::string_view s) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes the length as uInt; feed long texts in pieces.
  const auto* bytes = reinterpret_cast<const Bytef*>(s.data());
  size_t left = s.size();
  while (left > 0) {
    uInt n = left > (1u << 30) ? (1u << 30) : static_cast<uInt>(left);
    crc = crc32(crc, bytes, n);
    bytes += n;
    left -= n;
  }
  return static_cast<int64_t>(crc & 0xffffffffu);
}

}  // namespace schema
