/*
 * Compares probe alerts and converts them, singly and as a listing page, to and from JSON. A page
 * decodes its alerts and its two paging records through the codec helpers, and the first error in
 * list order rejects the whole page.
 */
#include "ksvrsdk/alert/alert.h"

#include "ksvrsdk/json_codec.h"

namespace ksvrsdk {

// The comparison is written out because AlertDate needs Time::Equal, so a new field takes part
// only once it is added here.
bool ProbeAlertDataDTO::Equal(const ProbeAlertDataDTO& other) const {
  return PoolRecord == other.PoolRecord && ProbeType == other.ProbeType &&
         ProbeStatus == other.ProbeStatus && AlertDate.Equal(other.AlertDate) &&
         FailoverOccured == other.FailoverOccured && OwnerName == other.OwnerName &&
         Status == other.Status;
}

// FromJSON looks for these same key texts, "failoverOccured" included, so a key must change in
// both places or written alerts no longer read back.
nlohmann::ordered_json ProbeAlertDataDTO::ToJSON() const {
  return {{"poolRecord", PoolRecord},
          {"probeType", ProbeType},
          {"probeStatus", ProbeStatus},
          {"alertDate", AlertDate.Format()},
          {"failoverOccured", FailoverOccured},
          {"ownerName", OwnerName},
          {"status", Status}};
}

base::Result<ProbeAlertDataDTO> ProbeAlertDataDTO::FromJSON(const nlohmann::json& j) {
  constexpr const char* kRecord = "ProbeAlertDataDTO";
  ProbeAlertDataDTO a;
  // All readers have already run when the first status is tested; only the reporting stops early.
  for (const base::Status& s :
       {ExpectObject(j, kRecord), ReadString(j, kRecord, "poolRecord", &a.PoolRecord),
        ReadString(j, kRecord, "probeType", &a.ProbeType),
        ReadString(j, kRecord, "probeStatus", &a.ProbeStatus),
        ReadTime(j, kRecord, "alertDate", &a.AlertDate),
        ReadBool(j, kRecord, "failoverOccured", &a.FailoverOccured),
        ReadString(j, kRecord, "ownerName", &a.OwnerName),
        ReadString(j, kRecord, "status", &a.Status)}) {
    if (!s.ok()) return s.error();
  }
  return a;
}

nlohmann::ordered_json ProbeAlertDataListDTO::ToJSON() const {
  return {{"alerts", JSONList(Alerts)},
          {"queryInfo", Queryinfo.ToJSON()},
          {"resultInfo", Resultinfo.ToJSON()}};
}

base::Result<ProbeAlertDataListDTO> ProbeAlertDataListDTO::FromJSON(const nlohmann::json& j) {
  constexpr const char* kRecord = "ProbeAlertDataListDTO";
  ProbeAlertDataListDTO list;
  for (const base::Status& s :
       {ExpectObject(j, kRecord),
        ReadRecords(j, kRecord, "alerts", "[]ProbeAlertDataDTO", &list.Alerts),
        ReadRecord(j, "queryInfo", &list.Queryinfo),
        ReadRecord(j, "resultInfo", &list.Resultinfo)}) {
    if (!s.ok()) return s.error();
  }
  return list;
}

}  // namespace ksvrsdk
