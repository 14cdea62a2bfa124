// Feeds JSON documents to the profile getters and the decoder; a profile that decodes must
// encode and decode back to itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ksvrsdk/profile.h"
#include "ksvrsdk/profile_codec.h"

namespace {

template <class P>
void roundTrip(const nlohmann::json& source) {
  P decoded;
  if (!ksvrsdk::DecodeProfile(source, &decoded).ok()) return;
  P again;
  if (!ksvrsdk::DecodeProfile(ksvrsdk::EncodeProfile(decoded), &again).ok() ||
      !(again == decoded)) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::json source = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (source.is_discarded()) return 0;
  (void)ksvrsdk::GetProfileObject(source);
  (void)ksvrsdk::GetTCPoolProfile(source);
  roundTrip<ksvrsdk::TCPoolProfile>(source);
  roundTrip<ksvrsdk::RDPoolProfile>(source);
  roundTrip<ksvrsdk::SBPoolProfile>(source);
  roundTrip<ksvrsdk::DirPoolProfile>(source);
  return 0;
}
