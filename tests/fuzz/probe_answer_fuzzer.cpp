// Answers of the probe endpoints: a body goes through the probe and listing decoders, and every
// details text through the seven typed decoders. A decoded probe's details text must be exactly
// its "details" member, and a typed record that decodes must encode and decode back to itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/probe/details_codec.h"
#include "ksvrsdk/probe/probe.h"
#include "ksvrsdk/probe/raw_json.h"

namespace {

struct roundTrip {
  template <class T>
  void operator()(const T& record) const {
    if constexpr (!std::is_same_v<T, std::monostate>) {
      T again;
      if (!ksvrsdk::DecodeDetails(nlohmann::json::parse(record.ToJSON().dump()), &again).ok() ||
          !(again == record)) {
        __builtin_trap();
      }
    }
  }
};

void checkDetails(const ksvrsdk::ProbeDetailsDTO& details, const nlohmann::json& member) {
  auto raw = ksvrsdk::DecodeOneJSONValue(details.GetData());
  if (!raw.ok() || *raw != member) __builtin_trap();
  for (const char* type : {"DNS", "FTP", "HTTP", "PING", "SMTP", "SMTP_SEND", "TCP"}) {
    auto decoded = details.GetDetailsObject(type);
    if (decoded.status.ok()) std::visit(roundTrip{}, decoded.record);
  }
}

void checkProbe(const ksvrsdk::ProbeInfoDTO& probe, const nlohmann::json& source) {
  if (probe.Details) checkDetails(*probe.Details, source["details"]);
  (void)probe.GoString();
  (void)probe.ToJSON();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  (void)ksvrsdk::RawMember(body, "details");
  (void)ksvrsdk::RawElements(body);

  auto source = ksvrsdk::DecodeOneJSONValue(body);
  if (!source.ok()) return 0;
  if (auto probe = ksvrsdk::ProbeInfoDTO::Decode(body); probe.ok()) checkProbe(*probe, *source);
  if (auto list = ksvrsdk::ProbeListDTO::Decode(body); list.ok()) {
    for (size_t i = 0; i < list->Probes.size(); ++i) {
      checkProbe(list->Probes[i], (*source)["probes"][i]);
    }
  }
  return 0;
}
