// Stored state: decoding never crashes, whatever decodes re-encodes to the same value in JSON,
// and its msgpack form is stable. (A fraction that a double holds exactly goes out as float64
// and comes back as that double, whose text is the double's shortest, as with the host.)
#include <cstdlib>
#include <string_view>

#include "fuzz_types.h"
#include "plugin/wire/json_state.h"
#include "plugin/wire/msgpack_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const schema::Type& type = fuzz::TypeFor(data[0]);
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  auto decoded = plugin::wire::DecodeJSONState(input, type);
  if (!decoded.ok()) return 0;
  auto json = plugin::wire::EncodeJSONState(*decoded, type);
  if (!json.ok()) std::abort();
  auto again = plugin::wire::DecodeJSONState(*json, type);
  if (!again.ok() || *again != *decoded) std::abort();

  auto msgpack = plugin::wire::EncodeMsgpack(*decoded, type);
  if (!msgpack.ok()) std::abort();
  auto fromMsgpack = plugin::wire::DecodeMsgpack(*msgpack, type);
  if (!fromMsgpack.ok()) std::abort();
  auto msgpackAgain = plugin::wire::EncodeMsgpack(*fromMsgpack, type);
  if (!msgpackAgain.ok() || *msgpackAgain != *msgpack) std::abort();
  return 0;
}
