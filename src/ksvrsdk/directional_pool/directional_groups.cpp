/*
 * Converts geo and IP directional groups, and the list pages that hold them, to and from JSON.
 * Writing builds ordered objects, so members appear in the order given here. Reading fills a local
 * record through the shared Read helpers and returns it only when every status is ok, so a caller
 * gets either a whole record or the first error, not a half-filled one. The addresses inside an IP
 * group take a separate path, through ipAddrJSON and IpAddrRecord.
 */
#include "ksvrsdk/directional_pool/directional_pool.h"
#include "ksvrsdk/json_codec.h"

namespace ksvrsdk {
namespace {

// An address entry carries only its members that are not empty.
nlohmann::ordered_json ipAddrJSON(const IPAddrDTO& ip) {
  // Starting from an explicit object makes an entry with four empty members come out as {}; a
  // default-constructed value would be null. With just Start and End set, the result has the two
  // keys "start" and "end".
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  if (!ip.Start.empty()) j["start"] = ip.Start;
  if (!ip.End.empty()) j["end"] = ip.End;
  if (!ip.CIDR.empty()) j["cidr"] = ip.CIDR;
  if (!ip.Address.empty()) j["address"] = ip.Address;
  return j;
}

// The IPAddrDTO decoder, a record type of its own for ReadRecords.
struct IpAddrRecord {
  IPAddrDTO ip;

  static base::Result<IpAddrRecord> FromJSON(const nlohmann::json& j) {
    IpAddrRecord r;
    // The braced list runs all the readers, left to right, before the loop checks any status. They
    // therefore run even when j is not an object and must cope with that; ExpectObject stands
    // first so that its error is the one returned.
    for (const base::Status& s :
         {ExpectObject(j, "IPAddrDTO"), ReadString(j, "IPAddrDTO", "start", &r.ip.Start),
          ReadString(j, "IPAddrDTO", "end", &r.ip.End),
          ReadString(j, "IPAddrDTO", "cidr", &r.ip.CIDR),
          ReadString(j, "IPAddrDTO", "address", &r.ip.Address)}) {
      if (!s.ok()) return s.error();
    }
    return r;
  }
};

}  // namespace

nlohmann::ordered_json AccountLevelGeoDirectionalGroupDTO::ToJSON() const {
  // Unlike in an address entry, empty members are written too: no codes gives "codes":[].
  return {{"name", Name}, {"description", Description}, {"codes", Codes}};
}

base::Result<AccountLevelGeoDirectionalGroupDTO> AccountLevelGeoDirectionalGroupDTO::FromJSON(
    const nlohmann::json& j) {
  constexpr const char* kRecord = "AccountLevelGeoDirectionalGroupDTO";
  AccountLevelGeoDirectionalGroupDTO g;
  for (const base::Status& s : {ExpectObject(j, kRecord), ReadString(j, kRecord, "name", &g.Name),
                                ReadString(j, kRecord, "description", &g.Description),
                                ReadStrings(j, kRecord, "codes", &g.Codes)}) {
    if (!s.ok()) return s.error();
  }
  return g;
}

nlohmann::ordered_json AccountLevelIPDirectionalGroupDTO::ToJSON() const {
  // An explicit array keeps a group without addresses at "ips":[] instead of null.
  nlohmann::ordered_json ips = nlohmann::ordered_json::array();
  for (const IPAddrDTO& ip : IPs) ips.push_back(ipAddrJSON(ip));
  return {{"name", Name}, {"description", Description}, {"ips", ips}};
}

base::Result<AccountLevelIPDirectionalGroupDTO> AccountLevelIPDirectionalGroupDTO::FromJSON(
    const nlohmann::json& j) {
  constexpr const char* kRecord = "AccountLevelIPDirectionalGroupDTO";
  AccountLevelIPDirectionalGroupDTO g;
  // Holds the wrapped addresses until every read has succeeded; they are then moved into g.IPs in
  // the same order.
  std::vector<IpAddrRecord> ips;
  for (const base::Status& s : {ExpectObject(j, kRecord), ReadString(j, kRecord, "name", &g.Name),
                                ReadString(j, kRecord, "description", &g.Description),
                                ReadRecords(j, kRecord, "ips", "[]IPAddrDTO", &ips)}) {
    if (!s.ok()) return s.error();
  }
  for (IpAddrRecord& r : ips) g.IPs.push_back(std::move(r.ip));
  return g;
}

nlohmann::ordered_json AccountLevelGeoDirectionalGroupListDTO::ToJSON() const {
  return {{"zoneName", AccountName},
          {"geoGroups", JSONList(GeoGroups)},
          {"queryInfo", Queryinfo.ToJSON()},
          {"resultInfo", Resultinfo.ToJSON()}};
}

// Reads the same four keys that ToJSON writes, so a key renamed in one must be renamed in the
// other. A failure in either info record discards the groups already read.
base::Result<AccountLevelGeoDirectionalGroupListDTO>
AccountLevelGeoDirectionalGroupListDTO::FromJSON(const nlohmann::json& j) {
  constexpr const char* kRecord = "AccountLevelGeoDirectionalGroupListDTO";
  AccountLevelGeoDirectionalGroupListDTO list;
  for (const base::Status& s :
       {ExpectObject(j, kRecord), ReadString(j, kRecord, "zoneName", &list.AccountName),
        ReadRecords(j, kRecord, "geoGroups", "[]AccountLevelGeoDirectionalGroupDTO",
                    &list.GeoGroups),
        ReadRecord(j, "queryInfo", &list.Queryinfo),
        ReadRecord(j, "resultInfo", &list.Resultinfo)}) {
    if (!s.ok()) return s.error();
  }
  return list;
}

nlohmann::ordered_json AccountLevelIPDirectionalGroupListDTO::ToJSON() const {
  return {{"zoneName", AccountName},
          {"ipGroups", JSONList(IPGroups)},
          {"queryInfo", Queryinfo.ToJSON()},
          {"resultInfo", Resultinfo.ToJSON()}};
}

// Differs from the geo page in its group key and element type, so a change to the shared members
// belongs in both.
base::Result<AccountLevelIPDirectionalGroupListDTO> AccountLevelIPDirectionalGroupListDTO::FromJSON(
    const nlohmann::json& j) {
  constexpr const char* kRecord = "AccountLevelIPDirectionalGroupListDTO";
  AccountLevelIPDirectionalGroupListDTO list;
  for (const base::Status& s :
       {ExpectObject(j, kRecord), ReadString(j, kRecord, "zoneName", &list.AccountName),
        ReadRecords(j, kRecord, "ipGroups", "[]AccountLevelIPDirectionalGroupDTO", &list.IPGroups),
        ReadRecord(j, "queryInfo", &list.Queryinfo),
        ReadRecord(j, "resultInfo", &list.Resultinfo)}) {
    if (!s.ok()) return s.error();
  }
  return list;
}

}  // namespace ksvrsdk
