#include "ksvrsdk/rrset.h"

#include "ksvrsdk/json_codec.h"

namespace ksvrsdk {

std::string PlainRRType(std::string_view rrtype) {
  return std::string(rrtype.substr(0, rrtype.find(' ')));
}

nlohmann::ordered_json RRSet::ToJSON() const {
  nlohmann::ordered_json j;
  j["ownerName"] = OwnerName;
  j["rrtype"] = RRType;
  j["ttl"] = TTL;
  // Unset data is written as null and an empty list as [], and FromJSON keeps the two apart.
  j["rdata"] = RData ? nlohmann::ordered_json(*RData) : nlohmann::ordered_json(nullptr);
  if (!Profile.is_null() && !Profile.empty()) j["profile"] = nlohmann::ordered_json(Profile);
  return j;
}

base::Result<RRSet> RRSet::FromJSON(const nlohmann::json& j) {
  RRSet r;
  std::vector<std::string> rdata;
  // The braced list is built before the loop starts, so every reader runs even when an earlier one
  // failed.
  for (const base::Status& s :
       {ExpectObject(j, "RRSet"), ReadString(j, "RRSet", "ownerName", &r.OwnerName),
        ReadString(j, "RRSet", "rrtype", &r.RRType), ReadInt64(j, "RRSet", "ttl", &r.TTL),
        ReadStrings(j, "RRSet", "rdata", &rdata)}) {
    if (!s.ok()) return s.error();
  }
  if (j.is_null()) return r;
  // ReadStrings fills a plain vector, which cannot tell a missing "rdata" from an empty one, so
  // the member is looked up again.
  if (const auto it = j.find("rdata"); it != j.end() && !it->is_null()) r.RData = std::move(rdata);
  if (const auto it = j.find("profile"); it != j.end() && !it->is_null()) {
    if (!it->is_object()) return FieldTypeError(*it, "RRSet", "profile", "RawProfile");
    r.Profile = *it;
  }
  return r;
}

nlohmann::ordered_json RRSetListDTO::ToJSON() const {
  // Made an array explicitly, so that a page without record sets is written as [] and not as null.
  nlohmann::ordered_json rrsets = nlohmann::ordered_json::array();
  for (const RRSet& r : Rrsets) rrsets.push_back(r.ToJSON());
  // nlohmann::json turns a braced list of pairs that each start with a string into an object.
  return {{"zoneName", ZoneName},
          {"rrsets", rrsets},
          {"queryInfo", Queryinfo.ToJSON()},
          {"resultInfo", Resultinfo.ToJSON()}};
}

base::Result<RRSetListDTO> RRSetListDTO::FromJSON(const nlohmann::json& j) {
  RRSetListDTO list;
  for (const base::Status& s :
       {ExpectObject(j, "RRSetListDTO"), ReadString(j, "RRSetListDTO", "zoneName", &list.ZoneName),
        ReadRecords(j, "RRSetListDTO", "rrsets", "[]RRSet", &list.Rrsets),
        ReadRecord(j, "queryInfo", &list.Queryinfo),
        ReadRecord(j, "resultInfo", &list.Resultinfo)}) {
    if (!s.ok()) return s.error();
  }
  return list;
}

}  // namespace ksvrsdk
