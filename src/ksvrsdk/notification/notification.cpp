/*
 * Converts the notification records to and from the service's JSON, and a notification key to its
 * request path. The records nest: a list holds notifications, these hold pool records, and each of
 * those holds its flags, so every ToJSON and FromJSON relies on the one a level below. An error in
 * an inner record fails the whole outer one, and no partly filled record is returned.
 */
#include "ksvrsdk/notification/notification.h"

#include <fmt/format.h>

#include "ksvrsdk/json_codec.h"

namespace ksvrsdk {

RRSetKey NotificationKey::RRSetKey() const { return {Zone, Type, Name}; }

std::string NotificationKey::URI() const {
  return fmt::format("{}/{}", RRSetKey().NotificationsURI(), Email);
}

nlohmann::ordered_json NotificationInfoDTO::ToJSON() const {
  return {{"probe", Probe}, {"record", Record}, {"scheduled", Scheduled}};
}

base::Result<NotificationInfoDTO> NotificationInfoDTO::FromJSON(const nlohmann::json& j) {
  constexpr const char* kRecord = "NotificationInfoDTO";
  NotificationInfoDTO n;
  // The braced list runs all readers before the loop looks at any status, so the order decides
  // only which error is reported: a value that is not an object is named as such first. A null
  // passes and gives all flags false.
  for (const base::Status& s : {ExpectObject(j, kRecord), ReadBool(j, kRecord, "probe", &n.Probe),
                                ReadBool(j, kRecord, "record", &n.Record),
                                ReadBool(j, kRecord, "scheduled", &n.Scheduled)}) {
    if (!s.ok()) return s.error();
  }
  return n;
}

nlohmann::ordered_json NotificationPoolRecord::ToJSON() const {
  return {{"poolRecord", PoolRecord}, {"notification", Notification.ToJSON()}};
}

base::Result<NotificationPoolRecord> NotificationPoolRecord::FromJSON(const nlohmann::json& j) {
  constexpr const char* kRecord = "NotificationPoolRecord";
  NotificationPoolRecord r;
  for (const base::Status& s :
       {ExpectObject(j, kRecord), ReadString(j, kRecord, "poolRecord", &r.PoolRecord),
        ReadRecord(j, "notification", &r.Notification)}) {
    if (!s.ok()) return s.error();
  }
  return r;
}

nlohmann::ordered_json NotificationDTO::ToJSON() const {
  // An empty list is written as [], not left out.
  return {{"email", Email}, {"poolRecords", JSONList(PoolRecords)}};
}

base::Result<NotificationDTO> NotificationDTO::FromJSON(const nlohmann::json& j) {
  constexpr const char* kRecord = "NotificationDTO";
  NotificationDTO n;
  for (const base::Status& s :
       {ExpectObject(j, kRecord), ReadString(j, kRecord, "email", &n.Email),
        ReadRecords(j, kRecord, "poolRecords", "[]NotificationPoolRecord", &n.PoolRecords)}) {
    if (!s.ok()) return s.error();
  }
  return n;
}

nlohmann::ordered_json NotificationListDTO::ToJSON() const {
  return {{"notifications", JSONList(Notifications)},
          {"queryInfo", Queryinfo.ToJSON()},
          {"resultInfo", Resultinfo.ToJSON()}};
}

base::Result<NotificationListDTO> NotificationListDTO::FromJSON(const nlohmann::json& j) {
  constexpr const char* kRecord = "NotificationListDTO";
  NotificationListDTO list;
  // When the page is streamed, "notifications" arrives here empty and ResultTarget::IntoListing
  // moves the collected items in afterwards. An item refused there is still in the array, so
  // decoding it again here yields its error.
  for (const base::Status& s :
       {ExpectObject(j, kRecord),
        ReadRecords(j, kRecord, "notifications", "[]NotificationDTO", &list.Notifications),
        ReadRecord(j, "queryInfo", &list.Queryinfo),
        ReadRecord(j, "resultInfo", &list.Resultinfo)}) {
    if (!s.ok()) return s.error();
  }
  return list;
}

}  // namespace ksvrsdk
