/*
 * Turns the typed probe details into JSON and back. Encoding adds members one by one to an ordered
 * object, so the order of the statements is the order in the output. Decoding first requires an
 * object, then reads its members into the record and lets firstError pick the error to return.
 * Limits take the same route in the records that have them: limitsJSON on the way out, readLimits
 * on the way in.
 */
#include "ksvrsdk/probe/details_codec.h"

#include <initializer_list>
#include <string>

#include "ksvrsdk/json_codec.h"

namespace ksvrsdk {
namespace {

using OJ = nlohmann::ordered_json;

// The first failure of several member reads; the later reads still run.
base::Status firstError(std::initializer_list<base::Status> statuses) {
  // The braced list is evaluated left to right before this function starts, so its reads have run
  // by now and their order decides which error wins.
  for (const base::Status& s : statuses) {
    if (!s.ok()) return s;
  }
  return base::Ok();
}

OJ limitsJSON(const ProbeLimits& limits) {
  // Null and {} stay distinct, and readLimits keeps them apart when it fills a fresh record.
  if (!limits) return OJ(nullptr);
  OJ out = OJ::object();
  // The map iterates by name, so limits come out sorted whatever order they were added in.
  for (const auto& [name, limit] : *limits) out[name] = limit.ToJSON();
  return out;
}

// Null is accepted and leaves *out as it was. `record` names the enclosing record when the limit
// itself has the wrong type; errors in its members are reported under ProbeDetailsLimitDTO.
base::Status readLimit(const nlohmann::json& j, const char* record, ProbeDetailsLimitDTO* out) {
  if (j.is_null()) return base::Ok();
  if (!j.is_object()) return FieldTypeError(j, record, "limits", "ProbeDetailsLimitDTO");
  return firstError({ReadInt64(j, "ProbeDetailsLimitDTO", "warning", &out->Warning),
                     ReadInt64(j, "ProbeDetailsLimitDTO", "critical", &out->Critical),
                     ReadInt64(j, "ProbeDetailsLimitDTO", "fail", &out->Fail)});
}

base::Status readLimits(const nlohmann::json& object, const char* record, ProbeLimits* out) {
  // Reporting a non-object is left to ExpectObject, which the callers run before this.
  if (!object.is_object()) return base::Ok();
  const auto it = object.find("limits");
  // Absent and null both leave *out untouched, so limits already in the record stay.
  if (it == object.end() || it->is_null()) return base::Ok();
  if (!it->is_object()) {
    return FieldTypeError(*it, record, "limits", "map[string]ksvrsdk.ProbeDetailsLimitDTO");
  }
  std::map<std::string, ProbeDetailsLimitDTO> limits;
  base::Status first = base::Ok();
  // nlohmann::json keeps members sorted by name, so the first error is the first by name, not by
  // position in the text.
  for (const auto& [name, value] : it->items()) {
    ProbeDetailsLimitDTO limit;
    base::Status s = readLimit(value, record, &limit);
    if (first.ok() && !s.ok()) first = s;
    // A limit that failed is stored too: {"a": 5, "b": {"warning": 1}} gives "a" with zeros and
    // "b" as read, with the error for "a".
    limits[name] = limit;
  }
  *out = std::move(limits);
  // The new map has replaced the old one as a whole by now, even when an error is returned.
  return first;
}

base::Status readTransactions(const nlohmann::json& object,
                              std::optional<std::vector<Transaction>>* out) {
  if (!object.is_object()) return base::Ok();
  const auto it = object.find("transactions");
  if (it == object.end() || it->is_null()) return base::Ok();
  // From here on the list in *out gets replaced; a value that is not an array returns before that
  // and leaves it alone.
  if (!it->is_array()) {
    return FieldTypeError(*it, "HTTPProbeDetailsDTO", "transactions", "[]ksvrsdk.Transaction");
  }
  std::vector<Transaction> transactions;
  base::Status first = base::Ok();
  for (const auto& item : *it) {
    Transaction t;
    // ExpectObject stands first so that its error wins over those of the member reads for the same
    // item.
    base::Status s = firstError(
        {ExpectObject(item, "Transaction"), ReadString(item, "Transaction", "method", &t.Method),
         ReadString(item, "Transaction", "url", &t.URL),
         ReadString(item, "Transaction", "transmittedData", &t.TransmittedData),
         ReadBool(item, "Transaction", "followRedirects", &t.FollowRedirects),
         readLimits(item, "Transaction", &t.Limits)});
    if (first.ok() && !s.ok()) first = s;
    // Failed items are kept, so the positions in the vector match those in the JSON array.
    transactions.push_back(std::move(t));
  }
  *out = std::move(transactions);
  return first;
}

base::Status readTotalLimits(const nlohmann::json& object,
                             std::optional<ProbeDetailsLimitDTO>* out) {
  if (!object.is_object()) return base::Ok();
  const auto it = object.find("totalLimits");
  if (it == object.end() || it->is_null()) return base::Ok();
  if (!it->is_object()) {
    return FieldTypeError(*it, "HTTPProbeDetailsDTO", "totalLimits",
                          "ksvrsdk.ProbeDetailsLimitDTO");
  }
  ProbeDetailsLimitDTO limit;
  // Null was handled above, so readLimit sees an object here. Its result is stored even if a
  // member failed, which makes TotalLimits present with zeros in the unread places.
  base::Status s = readLimit(*it, "HTTPProbeDetailsDTO", &limit);
  *out = limit;
  return s;
}

}  // namespace

OJ ProbeDetailsLimitDTO::ToJSON() const {
  // A braced list of pairs that start with a string becomes a JSON object. Zeros are written here,
  // unlike the zero counts and ports of the details records.
  return {{"warning", Warning}, {"critical", Critical}, {"fail", Fail}};
}

OJ PingProbeDetailsDTO::ToJSON() const {
  OJ j = OJ::object();
  // An explicit 0 cannot be told from an unset value: both are left out, and a fresh record
  // decoded from the result has 0 again.
  if (Packets != 0) j["packets"] = Packets;
  if (PacketSize != 0) j["packetSize"] = PacketSize;
  j["limits"] = limitsJSON(Limits);
  return j;
}

// Method and url are written even when empty, and limits as null when absent.
OJ Transaction::ToJSON() const {
  OJ j = OJ::object();
  j["method"] = Method;
  j["url"] = URL;
  if (!TransmittedData.empty()) j["transmittedData"] = TransmittedData;
  if (FollowRedirects) j["followRedirects"] = true;
  j["limits"] = limitsJSON(Limits);
  return j;
}

OJ HTTPProbeDetailsDTO::ToJSON() const {
  OJ j = OJ::object();
  // A present but empty list gives [], which readTransactions turns back into an empty list, while
  // null leaves the field absent.
  if (Transactions) {
    OJ list = OJ::array();
    for (const Transaction& t : *Transactions) list.push_back(t.ToJSON());
    j["transactions"] = std::move(list);
  } else {
    j["transactions"] = nullptr;
  }
  if (TotalLimits) j["totalLimits"] = TotalLimits->ToJSON();
  return j;
}

OJ DNSProbeDetailsDTO::ToJSON() const {
  OJ j = OJ::object();
  if (Port != 0) j["port"] = Port;
  if (TCPOnly) j["tcpOnly"] = true;
  if (!RecordType.empty()) j["type"] = RecordType;
  if (!OwnerName.empty()) j["ownerName"] = OwnerName;
  j["limits"] = limitsJSON(Limits);
  return j;
}

// Username and password are left out independently of each other; path and limits appear in any
// case.
OJ FTPProbeDetailsDTO::ToJSON() const {
  OJ j = OJ::object();
  if (Port != 0) j["port"] = Port;
  if (PassiveMode) j["passiveMode"] = true;
  if (!Username.empty()) j["username"] = Username;
  if (!Password.empty()) j["password"] = Password;
  j["path"] = Path;
  j["limits"] = limitsJSON(Limits);
  return j;
}

OJ SMTPProbeDetailsDTO::ToJSON() const {
  OJ j = OJ::object();
  if (Port != 0) j["port"] = Port;
  j["limits"] = limitsJSON(Limits);
  return j;
}

OJ SMTPSENDProbeDetailsDTO::ToJSON() const {
  OJ j = OJ::object();
  if (Port != 0) j["port"] = Port;
  // Written even when empty, so a record without addresses sends "" for both.
  j["from"] = From;
  j["to"] = To;
  if (!Message.empty()) j["message"] = Message;
  j["limits"] = limitsJSON(Limits);
  return j;
}

OJ TCPProbeDetailsDTO::ToJSON() const {
  OJ j = OJ::object();
  if (Port != 0) j["port"] = Port;
  if (!ControlIP.empty()) j["controlIP"] = ControlIP;
  j["limits"] = limitsJSON(Limits);
  return j;
}

base::Status DecodeDetails(const nlohmann::json& j, PingProbeDetailsDTO* out) {
  const char* r = "PingProbeDetailsDTO";
  // Returning here leaves *out untouched; after this point an error can come with a partly filled
  // record.
  if (auto s = ExpectObject(j, r); !s.ok()) return s;
  return firstError({ReadInt64(j, r, "packets", &out->Packets),
                     ReadInt64(j, r, "packetSize", &out->PacketSize),
                     readLimits(j, r, &out->Limits)});
}

base::Status DecodeDetails(const nlohmann::json& j, HTTPProbeDetailsDTO* out) {
  if (auto s = ExpectObject(j, "HTTPProbeDetailsDTO"); !s.ok()) return s;
  // Both readers run, so a fault in the transactions does not keep the total limits from being
  // read; the transactions error is the one returned if both fail.
  return firstError(
      {readTransactions(j, &out->Transactions), readTotalLimits(j, &out->TotalLimits)});
}

base::Status DecodeDetails(const nlohmann::json& j, DNSProbeDetailsDTO* out) {
  const char* r = "DNSProbeDetailsDTO";
  if (auto s = ExpectObject(j, r); !s.ok()) return s;
  // With a wrong "port" and a wrong "type", the port error is returned, while tcpOnly, ownerName
  // and limits are still read.
  return firstError({ReadInt64(j, r, "port", &out->Port), ReadBool(j, r, "tcpOnly", &out->TCPOnly),
                     ReadString(j, r, "type", &out->RecordType),
                     ReadString(j, r, "ownerName", &out->OwnerName),
                     readLimits(j, r, &out->Limits)});
}

base::Status DecodeDetails(const nlohmann::json& j, FTPProbeDetailsDTO* out) {
  const char* r = "FTPProbeDetailsDTO";
  if (auto s = ExpectObject(j, r); !s.ok()) return s;
  // The order matches that of ToJSON, so the error returned is for the earliest faulty member in
  // that order.
  return firstError(
      {ReadInt64(j, r, "port", &out->Port), ReadBool(j, r, "passiveMode", &out->PassiveMode),
       ReadString(j, r, "username", &out->Username), ReadString(j, r, "password", &out->Password),
       ReadString(j, r, "path", &out->Path), readLimits(j, r, &out->Limits)});
}

base::Status DecodeDetails(const nlohmann::json& j, SMTPProbeDetailsDTO* out) {
  const char* r = "SMTPProbeDetailsDTO";
  if (auto s = ExpectObject(j, r); !s.ok()) return s;
  return firstError({ReadInt64(j, r, "port", &out->Port), readLimits(j, r, &out->Limits)});
}

base::Status DecodeDetails(const nlohmann::json& j, SMTPSENDProbeDetailsDTO* out) {
  const char* r = "SMTPSENDProbeDetailsDTO";
  if (auto s = ExpectObject(j, r); !s.ok()) return s;
  return firstError({ReadInt64(j, r, "port", &out->Port), ReadString(j, r, "from", &out->From),
                     ReadString(j, r, "to", &out->To), ReadString(j, r, "message", &out->Message),
                     readLimits(j, r, &out->Limits)});
}

base::Status DecodeDetails(const nlohmann::json& j, TCPProbeDetailsDTO* out) {
  const char* r = "TCPProbeDetailsDTO";
  if (auto s = ExpectObject(j, r); !s.ok()) return s;
  // As in the other overloads, limits come last, so their error shows only when the plain members
  // were read without one.
  return firstError({ReadInt64(j, r, "port", &out->Port),
                     ReadString(j, r, "controlIP", &out->ControlIP),
                     readLimits(j, r, &out->Limits)});
}

}  // namespace ksvrsdk
