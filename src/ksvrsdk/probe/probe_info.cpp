// The probe key, the probe record and the listing answer as JSON.
#include <fmt/format.h>

#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/probe/probe.h"
#include "ksvrsdk/probe/raw_json.h"

namespace ksvrsdk {

// The type is written with its namespace because inside the class the plain name means this
// method. The record type is fixed to "A", so a probe key addresses only A record sets.
ksvrsdk::RRSetKey ProbeKey::RRSetKey() const { return ksvrsdk::RRSetKey{Zone, "A", Name}; }

// Appends the ID as it stands, with no escaping. ProbesService checks the key parts before it uses
// this path.
std::string ProbeKey::URI() const { return fmt::format("{}/{}", RRSetKey().ProbesURI(), ID); }

// ordered_json keeps insertion order, so the order of these assignments is the order of the
// members sent. Empty id and poolRecord are left out; the other members are written even when
// empty or zero.
base::Result<nlohmann::ordered_json> ProbeInfoDTO::ToJSON() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  if (!ID.empty()) j["id"] = ID;
  if (!PoolRecord.empty()) j["poolRecord"] = PoolRecord;
  j["type"] = ProbeType;
  j["interval"] = Interval;
  // An absent list becomes null and an empty one [], the same distinction FromJSON makes when
  // reading.
  j["agents"] = Agents ? nlohmann::ordered_json(*Agents) : nlohmann::ordered_json(nullptr);
  j["threshold"] = Threshold;
  j["details"] = nullptr;
  if (Details) {
    // With exceptions turned off, bad text yields a discarded value, which becomes an error result
    // here. Parsing drops the blanks of the kept text but not its member order.
    auto details = nlohmann::ordered_json::parse(Details->MarshalJSON(), nullptr, false);
    if (details.is_discarded()) {
      return base::Error(
          "json: error calling MarshalJSON for type *ksvrsdk.ProbeDetailsDTO: the details "
          "text is not JSON");
    }
    j["details"] = std::move(details);
  }
  return j;
}

base::Result<ProbeInfoDTO> ProbeInfoDTO::FromJSON(const nlohmann::json& j, std::string_view raw) {
  ProbeInfoDTO p;
  std::vector<std::string> agents;
  const char* r = "ProbeInfoDTO";
  // The braced list runs all the reads before the loop starts, and the first failure in list order
  // is the one returned.
  for (const base::Status& s :
       {ExpectObject(j, r), ReadString(j, r, "id", &p.ID),
        ReadString(j, r, "poolRecord", &p.PoolRecord), ReadString(j, r, "type", &p.ProbeType),
        ReadString(j, r, "interval", &p.Interval), ReadStrings(j, r, "agents", &agents),
        ReadInt64(j, r, "threshold", &p.Threshold)}) {
    if (!s.ok()) return s.error();
  }
  if (!j.is_object()) return p;
  // Reading into a local vector first lets p.Agents stay unset when the member is missing or null,
  // while [] gives a present, empty list.
  if (const auto it = j.find("agents"); it != j.end() && !it->is_null()) p.Agents = agents;
  if (const auto it = j.find("details"); it != j.end() && !it->is_null()) {
    // The raw span is found in any text that decoded to `j`; a dump is the fallback for a
    // caller that hands in some other text.
    const auto text = RawMember(raw, "details");
    p.Details = std::make_shared<ProbeDetailsDTO>();
    (void)p.Details->UnmarshalJSON(text ? *text : std::string_view(it->dump()));
  }
  return p;
}

// Passes the same body as both the parsed value and the raw text, so the details span is cut from
// the bytes that were decoded.
base::Result<ProbeInfoDTO> ProbeInfoDTO::Decode(std::string_view body) {
  auto value = DecodeOneJSONValue(body);
  if (!value.ok()) return value.error();
  return FromJSON(*value, body);
}

base::Result<ProbeListDTO> ProbeListDTO::Decode(std::string_view body) {
  auto value = DecodeOneJSONValue(body);
  if (!value.ok()) return value.error();
  const nlohmann::json& j = *value;
  ProbeListDTO list;
  for (const base::Status& s :
       {ExpectObject(j, "ProbeListDTO"), ReadRecord(j, "queryInfo", &list.Queryinfo),
        ReadRecord(j, "resultInfo", &list.Resultinfo)}) {
    if (!s.ok()) return s.error();
  }
  if (!j.is_object()) return list;
  const auto probes = j.find("probes");
  if (probes == j.end() || probes->is_null()) return list;
  if (!probes->is_array()) {
    return FieldTypeError(*probes, "ProbeListDTO", "probes", "[]ksvrsdk.ProbeInfoDTO");
  }
  // Spans and parsed probes are paired by index. If no spans were found, each probe gets an empty
  // view and FromJSON falls back to a dump of its details.
  const auto raw_probes = RawMember(body, "probes");
  const std::vector<std::string_view> raw =
      raw_probes ? RawElements(*raw_probes) : std::vector<std::string_view>{};
  for (size_t i = 0; i < probes->size(); ++i) {
    auto probe = ProbeInfoDTO::FromJSON((*probes)[i], i < raw.size() ? raw[i] : std::string_view());
    // One probe that does not decode fails the whole listing; no partial list is returned.
    if (!probe.ok()) return probe.error();
    list.Probes.push_back(std::move(probe).value());
  }
  return list;
}

}  // namespace ksvrsdk
