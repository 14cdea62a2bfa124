// Probe alerts of a pool record set and the alerts service.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "ksvrsdk/common.h"
#include "ksvrsdk/http.h"
#include "ksvrsdk/listing.h"
#include "ksvrsdk/rrset.h"
#include "ksvrsdk/time_value.h"

namespace ksvrsdk {

class Client;

struct ProbeAlertDataDTO {
  std::string PoolRecord;
  std::string ProbeType;
  std::string ProbeStatus;
  Time AlertDate;
  bool FailoverOccured = false;
  std::string OwnerName;
  std::string Status;

  // Every field equal, the alert dates as instants (the offsets they are written in may differ).
  bool Equal(const ProbeAlertDataDTO& other) const;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<ProbeAlertDataDTO> FromJSON(const nlohmann::json& j);
};

struct ProbeAlertDataListDTO {
  std::vector<ProbeAlertDataDTO> Alerts;
  QueryInfo Queryinfo;
  ResultInfo Resultinfo;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<ProbeAlertDataListDTO> FromJSON(const nlohmann::json& j);
};

class AlertsService {
 public:
  explicit AlertsService(Client& client) : client_(client) {}

  // All pages from offset 0 with the library's retry rules; each page's ResultInfo is logged
  // without a level tag.
  Listing<ProbeAlertDataDTO> Select(const RRSetKey& key) const;
  // GET of the key's AlertsQueryURI: the bare alerts path at offset 0.
  Page<ProbeAlertDataDTO> SelectWithOffset(const RRSetKey& key, int64_t offset) const;

 private:
  Client& client_;
};

}  // namespace ksvrsdk
