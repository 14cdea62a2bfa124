/*
 * Reads the probe alerts of a record set page by page. Select gives WalkPages a callback that
 * fetches the page at an offset through SelectWithOffset, which checks the key again for each
 * page.
 */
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
  return FetchPage(client_, CheckRRSetKeyParts(key), key.AlertsQueryURI(offset), "alerts",
                   &ProbeAlertDataListDTO::Alerts);
}

}  // namespace ksvrsdk
