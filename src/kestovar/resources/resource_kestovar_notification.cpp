#include "kestovar/resources/resource_kestovar_notification.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/log.h"
#include "kestovar/change/keyed_change.h"
#include "kestovar/checks/item_checks.h"
#include "kestovar/records/common.h"
#include "kestovar/records/pool_item_key.h"
#include "ksvrsdk/request_error.h"
#include "schema/framework/import.h"

namespace kestovar {
namespace {

using schema::Datum;
using schema::ValueType;

constexpr const char* kNotificationType = "kestovar_notification";

ksvrsdk::NotificationKey keyOf(const schema::ResourceData& d) {
  return {d.GetString("zone"), d.GetString("type"), d.GetString("name"), d.GetString("email")};
}

base::Status checkKey(const ksvrsdk::NotificationKey& key) {
  if (auto st = checkRecordSetKey(key.RRSetKey()); !st.ok()) return st;
  return checkKeyPart("email", key.Email);
}

ksvrsdk::NotificationDTO notificationOf(const schema::ResourceData& d) {
  ksvrsdk::NotificationDTO n{d.GetString("email"), {}};
  for (const Datum& block : d.GetList("pool_records")) {
    const Datum::Map& m = block.AsMap();
    auto flag = [&m](const char* key) {
      auto it = m.find(key);
      return it != m.end() && it->second.AsBool();
    };
    auto record = m.find("pool_record");
    n.PoolRecords.push_back(
        {record == m.end() ? std::string() : record->second.AsString(),
         ksvrsdk::NotificationInfoDTO{flag("probe"), flag("record"), flag("scheduled")}});
  }
  return n;
}

// The same pool records with the same flags, in any order.
bool holdsWhatWasSent(ksvrsdk::NotificationDTO found, ksvrsdk::NotificationDTO sent) {
  auto by_record = [](const ksvrsdk::NotificationPoolRecord& a,
                      const ksvrsdk::NotificationPoolRecord& b) {
    return a.PoolRecord < b.PoolRecord;
  };
  std::sort(found.PoolRecords.begin(), found.PoolRecords.end(), by_record);
  std::sort(sent.PoolRecords.begin(), sent.PoolRecords.end(), by_record);
  return found.PoolRecords == sent.PoolRecords;
}

base::Status readNotification(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  const auto key = keyOf(d);
  if (auto st = checkKey(key); !st.ok()) return st;
  auto found = client.value()->Notifications.Find(key);
  if (!found.outcome.ok()) {
    if (ksvrsdk::IsNotFound(found.outcome.error())) {
      d.SetId("");
      return base::Ok();
    }
    return found.outcome.error().WithPrefix("not found: ");
  }
  Datum::List records;
  for (const auto& p : found.item.PoolRecords) {
    records.emplace_back(Datum::Map{{"pool_record", p.PoolRecord},
                                    {"probe", p.Notification.Probe},
                                    {"record", p.Notification.Record},
                                    {"scheduled", p.Notification.Scheduled}});
  }
  return d.Set("pool_records", records);
}

schema::CrudFunc operation(const std::string& name) {
  return [name](schema::ResourceData& d, const schema::Meta& meta) -> base::Status {
    auto client = clientOf(meta);
    if (!client.ok()) return client.error();
    const std::string failed = name + " failed: ";
    const auto key = keyOf(d);
    if (auto st = checkKey(key); !st.ok()) return st.error().WithPrefix(failed);
    const ksvrsdk::NotificationDTO sent = notificationOf(d);
    const ksvrsdk::Client& c = **client;
    base::Logf("[INFO] {} {}: {}", kNotificationType, name, key.URI());
    auto survey = [&c, key, sent] {
      return KeyedSurveyOf(
          c.Notifications.Find(key), key.URI(),
          [&sent](const ksvrsdk::NotificationDTO& found) { return holdsWhatWasSent(found, sent); });
    };
    auto send = [&c, key, sent, name] {
      if (name == "create") return c.Notifications.Create(key, sent);
      if (name == "update") return c.Notifications.Update(key, sent);
      return c.Notifications.Delete(key);
    };
    const Change change{
        d,      meta, readNotification, kNotificationType, failed, "the notification " + key.URI(),
        survey, send};
    if (name == "create") {
      return CreateKeyed(change,
                         fmt::format("{}/{}/{}/{}", key.Zone, key.Name, key.Type, key.Email));
    }
    if (name == "update") return UpdateObject(change);
    return DeleteObject(change);
  };
}

}  // namespace

schema::Resource resourceKestovarNotification() {
  schema::Resource pool_record;
  pool_record.description = "What is reported for one pool record.";
  pool_record.schema = {
      {"pool_record",
       {.type = ValueType::kString,
        .required = true,
        .description = "The pool record reported on, as the pool names it (an address)."}},
      {"probe",
       {.type = ValueType::kBool,
        .optional = true,
        .default_value = false,
        .description = "Report probe changes."}},
      {"record",
       {.type = ValueType::kBool,
        .optional = true,
        .default_value = false,
        .description = "Report record changes."}},
      {"scheduled",
       {.type = ValueType::kBool,
        .optional = true,
        .default_value = false,
        .description = "Report scheduled events."}},
  };
  schema::Resource r;
  r.description =
      "The e-mail notification of one address on a pool record set: which kinds of change of "
      "which pool records are reported to it.";
  r.schema = poolItemKeyAttributes("notification");
  r.schema.insert({
      {"email",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The address the notification goes to. Changing it replaces the "
                       "notification.",
        .validate = validateKeyPart()}},
      {"pool_records",
       {.type = ValueType::kList,
        .required = true,
        .description = "One block per pool record reported on.",
        .elem = schema::ElemOf(std::move(pool_record))}},
  });
  schema::ImportForm form{
      .parts = {{"ZONE", "zone"}, {"NAME", "name"}, {"TYPE", "type"}, {"EMAIL", "email"}}};
  form.id = [](const std::vector<std::string>& parts) {
    return fmt::format("{}/{}/{}/{}", parts[0], parts[1], parts[2], parts[3]);
  };
  schema::SetImport(r, std::move(form));
  r.check_config = CheckNotificationConfig;
  r.read = readNotification;
  r.create = operation("create");
  r.update = operation("update");
  r.destroy = operation("delete");
  return r;
}

}  // namespace kestovar
