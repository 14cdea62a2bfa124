// Answers of the service: a body goes through the decoders the client uses for listings, tasks
// and error answers. Decoding never crashes, a decoded listing re-encodes and decodes back to
// the same record sets, and a listing decoded item by item while it is parsed gives what
// decoding the whole tree gives.
#include <cstdlib>
#include <memory>
#include <string_view>

#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/rrset.h"
#include "ksvrsdk/task.h"

namespace {

// Decodes `body` as a listing page of `T` both ways; aborts when they differ.
template <class T, class Item>
void streamedMatchesWhole(std::string_view body, const char* key, std::vector<Item> T::*items) {
  base::Result<T> whole = base::Error("");
  if (auto doc = ksvrsdk::DecodeOneJSONValue(body); doc.ok()) {
    whole = T::FromJSON(*doc);
  } else {
    whole = doc.error();
  }
  T list;
  const auto target = ksvrsdk::ResultTarget::IntoListing(&list, key, items);
  base::Status streamed;
  if (auto doc = ksvrsdk::DecodeOneJSONValue(body, *target.streamed()); doc.ok()) {
    streamed = target.decoder()(*doc);
  } else {
    streamed = doc.error();
  }
  if (whole.ok() != streamed.ok()) std::abort();
  if (!whole.ok()) {
    if (whole.error().message() != streamed.error().message()) std::abort();
  } else if (whole->ToJSON().dump() != list.ToJSON().dump()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);

  auto response = std::make_shared<ksvrsdk::Response>();
  response->status_code = 400;
  response->status = "400 Bad Request";
  response->body = std::string(body);
  (void)ksvrsdk::CheckResponse(response);

  streamedMatchesWhole(body, "rrsets", &ksvrsdk::RRSetListDTO::Rrsets);
  streamedMatchesWhole(body, "tasks", &ksvrsdk::TaskListDTO::Tasks);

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
