#include "ksvrsdk/alert/alert.h"
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/page_walk.h"
#include "ksvrsdk/record_set_key_check.h"

namespace ksvrsdk {

Listing<ProbeAlertDataDTO> AlertsService::Select(const RRSetKey& key) const {
  return WalkPages<ProbeAlertDataDTO>(
      client_, [&](int64_t offset) { return SelectWithOffset(key, offset); }, "");
}

Page<ProbeAlertDataDTO> AlertsService::SelectWithOffset(const RRSetKey& key, int64_t offset) const {
  Page<ProbeAlertDataDTO> page;
  if (auto s = CheckRRSetKeyParts(key); !s.ok()) {
    page.outcome.status = s;
    return page;
  }
  ProbeAlertDataListDTO list;
  page.outcome =
      client_.Get(key.AlertsQueryURI(offset),
                  ResultTarget::IntoListing(&list, "alerts", &ProbeAlertDataListDTO::Alerts));
  page.items = std::move(list.Alerts);
  page.info = list.Resultinfo;
  return page;
}

}  // namespace ksvrsdk
