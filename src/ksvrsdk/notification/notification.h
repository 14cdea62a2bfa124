// E-mail notifications of a pool record set, their keys and the notifications service.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "ksvrsdk/common.h"
#include "ksvrsdk/found.h"
#include "ksvrsdk/http.h"
#include "ksvrsdk/listing.h"
#include "ksvrsdk/rrset.h"

namespace ksvrsdk {

class Client;

// The notification of one e-mail address on the record set Zone/Type/Name.
struct NotificationKey {
  std::string Zone;
  std::string Type;
  std::string Name;
  std::string Email;

  ksvrsdk::RRSetKey RRSetKey() const;
  // The record set's NotificationsURI, "/" and the address (inserted unchanged).
  std::string URI() const;
  bool operator==(const NotificationKey&) const = default;
};

// Which kinds of change are reported.
struct NotificationInfoDTO {
  bool Probe = false;
  bool Record = false;
  bool Scheduled = false;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<NotificationInfoDTO> FromJSON(const nlohmann::json& j);
  bool operator==(const NotificationInfoDTO&) const = default;
};

struct NotificationPoolRecord {
  std::string PoolRecord;
  NotificationInfoDTO Notification;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<NotificationPoolRecord> FromJSON(const nlohmann::json& j);
  bool operator==(const NotificationPoolRecord&) const = default;
};

struct NotificationDTO {
  std::string Email;
  std::vector<NotificationPoolRecord> PoolRecords;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<NotificationDTO> FromJSON(const nlohmann::json& j);
  bool operator==(const NotificationDTO&) const = default;
};

struct NotificationListDTO {
  std::vector<NotificationDTO> Notifications;
  QueryInfo Queryinfo;
  ResultInfo Resultinfo;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<NotificationListDTO> FromJSON(const nlohmann::json& j);
};

// Notifications are created on their own item path, named by the address. Create and Update do
// not read the answer body.
class NotificationsService {
 public:
  explicit NotificationsService(Client& client) : client_(client) {}

  // All pages from offset 0 with the library's retry rules; each page's ResultInfo is logged as
  // a "[DEBUG]" line. The listing's response is that of the last request.
  Listing<NotificationDTO> Select(const RRSetKey& key, const std::string& query) const;
  // GET of the key's NotificationsQueryURI; logs "DEBUG - ResultInfo: …" for the page, with zero
  // counts when the request failed.
  Page<NotificationDTO> SelectWithOffset(const RRSetKey& key, const std::string& query,
                                         int64_t offset) const;
  Found<NotificationDTO> Find(const NotificationKey& key) const;
  Outcome Create(const NotificationKey& key, const NotificationDTO& notification) const;
  Outcome Update(const NotificationKey& key, const NotificationDTO& notification) const;
  Outcome Delete(const NotificationKey& key) const;

 private:
  Client& client_;
};

}  // namespace ksvrsdk
