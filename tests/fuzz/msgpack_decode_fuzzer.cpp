// Host msgpack input: decoding never crashes, and whatever decodes re-encodes to the same value,
// in msgpack and (when wholly known and representable) in JSON.
#include <cstdlib>
#include <string_view>

#include "fuzz_types.h"
#include "plugin/wire/json_state.h"
#include "plugin/wire/msgpack_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const schema::Type& type = fuzz::TypeFor(data[0]);
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  auto decoded = plugin::wire::DecodeMsgpack(input, type);
  if (!decoded.ok()) return 0;
  auto encoded = plugin::wire::EncodeMsgpack(*decoded, type);
  if (!encoded.ok()) std::abort();
  auto again = plugin::wire::DecodeMsgpack(*encoded, type);
  if (!again.ok() || *again != *decoded) std::abort();

  if (!decoded->IsWhollyKnown()) return 0;
  auto json = plugin::wire::EncodeJSONState(*decoded, type);
  if (!json.ok()) return 0;  // infinities and strings that are not UTF-8 have no JSON form
  auto fromJSON = plugin::wire::DecodeJSONState(*json, type);
  if (!fromJSON.ok() || *fromJSON != *decoded) std::abort();
  return 0;
}
