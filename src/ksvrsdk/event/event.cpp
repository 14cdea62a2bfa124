/*
 * Converts events and their list pages to and from JSON and derives an event's path from that of
 * its record set. ToJSON and FromJSON use the same member names, so a renamed one has to change in
 * both.
 */
#include "ksvrsdk/event/event.h"

#include <fmt/format.h>

#include "ksvrsdk/json_codec.h"

namespace ksvrsdk {

RRSetKey EventKey::RRSetKey() const { return {Zone, Type, Name}; }

std::string EventKey::URI() const { return fmt::format("{}/{}", RRSetKey().EventsURI(), GUID); }

nlohmann::ordered_json EventInfoDTO::ToJSON() const {
  // The braces make an object because every entry is a pair that starts with a string;
  // ordered_json keeps the members in this order.
  return {{"id", ID},          {"poolRecord", PoolRecord},
          {"type", EventType}, {"start", Start.Format()},
          {"repeat", Repeat},  {"end", End.Format()},
          {"notify", Notify}};
}

base::Result<EventInfoDTO> EventInfoDTO::FromJSON(const nlohmann::json& j) {
  constexpr const char* kRecord = "EventInfoDTO";
  EventInfoDTO e;
  // All reads run while the list is built, then the first failure in list order is returned and
  // the partly filled record is dropped.
  for (const base::Status& s :
       {ExpectObject(j, kRecord), ReadString(j, kRecord, "id", &e.ID),
        ReadString(j, kRecord, "poolRecord", &e.PoolRecord),
        ReadString(j, kRecord, "type", &e.EventType), ReadTime(j, kRecord, "start", &e.Start),
        ReadString(j, kRecord, "repeat", &e.Repeat), ReadTime(j, kRecord, "end", &e.End),
        ReadString(j, kRecord, "notify", &e.Notify)}) {
    if (!s.ok()) return s.error();
  }
  return e;
}

nlohmann::ordered_json EventInfoListDTO::ToJSON() const {
  return {{"events", JSONList(Events)},
          {"queryInfo", Queryinfo.ToJSON()},
          {"resultInfo", Resultinfo.ToJSON()}};
}

base::Result<EventInfoListDTO> EventInfoListDTO::FromJSON(const nlohmann::json& j) {
  constexpr const char* kRecord = "EventInfoListDTO";
  EventInfoListDTO list;
  for (const base::Status& s :
       {ExpectObject(j, kRecord), ReadRecords(j, kRecord, "events", "[]EventInfoDTO", &list.Events),
        ReadRecord(j, "queryInfo", &list.Queryinfo),
        ReadRecord(j, "resultInfo", &list.Resultinfo)}) {
    if (!s.ok()) return s.error();
  }
  return list;
}

}  // namespace ksvrsdk
