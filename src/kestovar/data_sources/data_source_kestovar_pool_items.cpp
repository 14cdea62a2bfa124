/*
 * Builds three list data sources that differ only in their element schema, the client call that
 * lists the items and the function that turns one item into a map. Each builder describes its
 * element, hands it to poolItemsDataSource for the shared inputs and the list attribute, then sets
 * a read that runs readPoolItems with two small lambdas. That template does the common work:
 * client, key, check, listing, conversion, id. The attribute names in the schema, in the call to
 * readPoolItems and in the maps are plain text that must agree, since nothing here ties them
 * together at compile time.
 */
#include "kestovar/data_sources/data_source_kestovar_pool_items.h"

#include <fmt/format.h>

#include "base/log.h"
#include "kestovar/data_sources/data_source_bridge.h"
#include "kestovar/records/common.h"

namespace kestovar {
namespace {

using schema::Datum;
using schema::ValueType;

// Taken by value so that the text is moved into the schema instead of being copied once more.
// Computed without optional marks an attribute that the read fills in and the user does not set.
schema::Schema computedText(std::string description) {
  return {.type = ValueType::kString, .computed = true, .description = std::move(description)};
}

schema::Schema flag(std::string description) {
  return {.type = ValueType::kBool, .computed = true, .description = std::move(description)};
}

// The pool record inputs and the list attribute `list` of `element`.
schema::Resource poolItemsDataSource(const std::string& items, const std::string& list,
                                     schema::Resource element, std::string description) {
  // Leaves `read` unset, so the caller must assign it before handing the resource on. `items` is
  // used only in descriptions, while `list` is the attribute name that the read must later pass to
  // readPoolItems.
  schema::Resource r;
  r.description = std::move(description);
  r.schema = poolRecordInputs(items);
  r.schema.emplace(
      list, schema::Schema{.type = ValueType::kList,
                           .computed = true,
                           .description = "The " + items + " in the order the service lists them.",
                           .elem = schema::ElemOf(std::move(element))});
  return r;
}

// Lists the items with `list(client, key)` and writes them to `attribute` with `object`.
template <class List, class Object>
base::Status readPoolItems(schema::ResourceData& d, const schema::Meta& meta,
                           const std::string& type_name, const std::string& attribute, List list,
                           Object object) {
  // Each step returns at its first error, and the id is set last, so a failed read has not set an
  // id on d.
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto addressed = poolRecordKeyOf(d);
  if (!addressed.ok()) return addressed.error();
  const ksvrsdk::RRSetKey& key = *addressed;
  // The key is checked before the listing, so a key that fails costs no request, and the type name
  // in front tells which data source the error came from.
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix(type_name + ": ");
  base::Logf("[INFO] {} data source read: {}", type_name, key.URI());
  // The first star opens the result, the second the pointer in it. The listing carries its status
  // beside its items, so the status must be looked at first.
  auto listing = list(**client, key);
  if (!listing.status.ok()) {
    return listingFailed(type_name, "record set " + key.URI(), listing.status.error());
  }
  // Keeps the order of the listing. No items gives an empty list, which is still set and counts as
  // a successful read.
  Datum::List items;
  for (const auto& item : listing.items) items.emplace_back(object(item));
  if (auto st = d.Set(attribute, items); !st.ok()) return st.error().WithPrefix(type_name + ": ");
  // Zone example.com., name www and type A give the id `example.com./www/A`.
  d.SetId(fmt::format("{}/{}/{}", key.Zone, key.Name, key.Type));
  return base::Ok();
}

}  // namespace

schema::Resource dataSourceKestovarProbeAlerts() {
  schema::Resource alert;
  alert.schema = {
      {"pool_record", computedText("The pool record the alert is about.")},
      {"probe_type", computedText("The type of the probe that raised it.")},
      {"probe_status", computedText("The probe's status.")},
      {"alert_date", computedText("When the alert was raised, as RFC 3339 text.")},
      {"failover_occurred", flag("Whether the service failed over.")},
      {"owner_name", computedText("The owner name of the record set.")},
      {"status", computedText("The alert's status.")},
  };
  schema::Resource r = poolItemsDataSource(
      "probe alerts", "alerts", std::move(alert),
      "Lists the probe alerts the service raised for a pool record set, all pages. A record set "
      "the service does not have is an error; one without alerts gives an empty list.");
  r.read = [](schema::ResourceData& d, const schema::Meta& meta) {
    return readPoolItems(
        d, meta, "kestovar_probe_alerts", "alerts",
        [](const ksvrsdk::Client& c, const ksvrsdk::RRSetKey& key) { return c.Alerts.Select(key); },
        [](const ksvrsdk::ProbeAlertDataDTO& a) {
          return Datum::Map{{"pool_record", a.PoolRecord},
                            {"probe_type", a.ProbeType},
                            {"probe_status", a.ProbeStatus},
                            {"alert_date", a.AlertDate.Format()},
                            {"failover_occurred", a.FailoverOccured},
                            {"owner_name", a.OwnerName},
                            {"status", a.Status}};
        });
  };
  return r;
}

schema::Resource dataSourceKestovarEvents() {
  schema::Resource event;
  event.schema = {
      {"id", computedText("The event's identifier.")},
      {"pool_record", computedText("The pool record the event acts on.")},
      {"type", computedText("The event's type.")},
      {"start", computedText("When the event starts, as RFC 3339 text.")},
      {"repeat", computedText("How the event repeats.")},
      {"end", computedText("When the event ends, as RFC 3339 text.")},
      {"notify", computedText("Whom the event notifies.")},
  };
  schema::Resource r = poolItemsDataSource(
      "events", "events", std::move(event),
      "Lists the scheduled events of a pool record set, all pages. A record set the service "
      "does not have is an error; one without events gives an empty list.");
  r.read = [](schema::ResourceData& d, const schema::Meta& meta) {
    return readPoolItems(
        d, meta, "kestovar_events", "events",
        [](const ksvrsdk::Client& c, const ksvrsdk::RRSetKey& key) {
          // The wrapper fits a Select with a second argument to the two-argument call that
          // readPoolItems makes.
          return c.Events.Select(key, "");
        },
        [](const ksvrsdk::EventInfoDTO& e) {
          // The dates go through Format because the schema declares start and end as text.
          return Datum::Map{{"id", e.ID},          {"pool_record", e.PoolRecord},
                            {"type", e.EventType}, {"start", e.Start.Format()},
                            {"repeat", e.Repeat},  {"end", e.End.Format()},
                            {"notify", e.Notify}};
        });
  };
  return r;
}

schema::Resource dataSourceKestovarNotifications() {
  // Built from the inside out: pool_record is moved into notification, which is then moved into
  // the data source, so neither may be used after its move.
  schema::Resource pool_record;
  pool_record.schema = {
      {"pool_record", computedText("The pool record reported on.")},
      {"probe", flag("Whether probe changes are reported.")},
      {"record", flag("Whether record changes are reported.")},
      {"scheduled", flag("Whether scheduled events are reported.")},
  };
  schema::Resource notification;
  notification.schema = {
      {"email", computedText("The address the notification goes to.")},
      {"pool_records",
       {.type = ValueType::kList,
        .computed = true,
        .description = "What is reported, per pool record.",
        .elem = schema::ElemOf(std::move(pool_record))}},
  };
  schema::Resource r = poolItemsDataSource(
      "notifications", "notifications", std::move(notification),
      "Lists the e-mail notifications of a pool record set, all pages. A record set the service "
      "does not have is an error; one without notifications gives an empty list.");
  r.read = [](schema::ResourceData& d, const schema::Meta& meta) {
    return readPoolItems(
        d, meta, "kestovar_notifications", "notifications",
        [](const ksvrsdk::Client& c, const ksvrsdk::RRSetKey& key) {
          return c.Notifications.Select(key, "");
        },
        [](const ksvrsdk::NotificationDTO& n) {
          // A fresh list for each notification: one with two pool records becomes a single entry
          // whose pool_records holds two maps, and one with none gets an empty list.
          Datum::List records;
          for (const auto& p : n.PoolRecords) {
            records.emplace_back(Datum::Map{{"pool_record", p.PoolRecord},
                                            {"probe", p.Notification.Probe},
                                            {"record", p.Notification.Record},
                                            {"scheduled", p.Notification.Scheduled}});
          }
          return Datum::Map{{"email", n.Email}, {"pool_records", records}};
        });
  };
  return r;
}

}  // namespace kestovar
