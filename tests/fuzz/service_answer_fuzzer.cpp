// Answers of the service: a body goes through the decoders the client uses for listings, tasks
// and error answers. Decoding never crashes, and a decoded listing re-encodes and decodes back to
// the same record sets.
#include <cstdlib>
#include <memory>
#include <string_view>

#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/rrset.h"
#include "ksvrsdk/task.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);

  auto response = std::make_shared<ksvrsdk::Response>();
  response->status_code = 400;
  response->status = "400 Bad Request";
  response->body = std::string(body);
  (void)ksvrsdk::CheckResponse(response);

  auto value = ksvrsdk::DecodeOneJSONValue(body);
  if (!value.ok()) return 0;
  (void)ksvrsdk::TaskListDTO::FromJSON(*value);
  (void)ksvrsdk::Task::FromJSON(*value);
  auto list = ksvrsdk::RRSetListDTO::FromJSON(*value);
  if (!list.ok()) return 0;
  for (const auto& rrset : list->Rrsets) {
    auto again =
        ksvrsdk::RRSet::FromJSON(nlohmann::json::parse(ksvrsdk::EncodeJSON(rrset.ToJSON())));
    if (!again.ok() || again->OwnerName != rrset.OwnerName || again->RData != rrset.RData ||
        again->TTL != rrset.TTL) {
      std::abort();
    }
  }
  return 0;
}
