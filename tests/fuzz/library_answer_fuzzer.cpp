// Answers of the service's account, group, alert, event and notification endpoints, and points in
// time: decoding never crashes, a point in time read is written back as text that reads as the
// same value, and decoded records re-encode and decode back to themselves.
#include <cstdlib>
#include <string_view>

#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/time_value.h"

namespace {

template <class T>
void roundTrip(const T& record) {
  auto again = T::FromJSON(nlohmann::json::parse(ksvrsdk::EncodeJSON(record.ToJSON())));
  if (!again.ok() || !(*again == record)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);

  if (auto time = ksvrsdk::Time::Parse(body); time.ok()) {
    auto again = ksvrsdk::Time::Parse(time->Format());
    if (!again.ok() || !(*again == *time)) std::abort();
  }

  auto value = ksvrsdk::DecodeOneJSONValue(body);
  if (!value.ok()) return 0;
  (void)ksvrsdk::AccountListDTO::FromJSON(*value);
  (void)ksvrsdk::ProbeAlertDataListDTO::FromJSON(*value);
  if (auto page = ksvrsdk::AccountLevelGeoDirectionalGroupListDTO::FromJSON(*value); page.ok()) {
    for (const auto& group : page->GeoGroups) roundTrip(group);
  }
  if (auto page = ksvrsdk::AccountLevelIPDirectionalGroupListDTO::FromJSON(*value); page.ok()) {
    for (const auto& group : page->IPGroups) roundTrip(group);
  }
  if (auto page = ksvrsdk::EventInfoListDTO::FromJSON(*value); page.ok()) {
    for (const auto& event : page->Events) roundTrip(event);
  }
  if (auto page = ksvrsdk::NotificationListDTO::FromJSON(*value); page.ok()) {
    for (const auto& notification : page->Notifications) roundTrip(notification);
  }
  return 0;
}
