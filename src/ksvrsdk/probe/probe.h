// Probes of the service: the probe key and its path, the probe record, the holder of a probe's
// type-dependent details with its on-demand typed decoding, the typed details records, the
// listing answer and the probes service.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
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

// The kind of a probe. Any text is carried and sent unchanged; only decoding details needs one
// of the seven known types, matched exactly.
using ProbeType = std::string;

inline constexpr const char* kProbeTypeDNS = "DNS";
inline constexpr const char* kProbeTypeFTP = "FTP";
inline constexpr const char* kProbeTypeHTTP = "HTTP";
inline constexpr const char* kProbeTypePING = "PING";
inline constexpr const char* kProbeTypeSMTP = "SMTP";
inline constexpr const char* kProbeTypeSMTPSEND = "SMTP_SEND";
inline constexpr const char* kProbeTypeTCP = "TCP";

// Addresses one probe: the owner name of the "A" record set that carries it and its id.
struct ProbeKey {
  std::string Zone;
  std::string Name;
  std::string ID;

  // The record set that owns the probe: always of type "A".
  ksvrsdk::RRSetKey RRSetKey() const;
  // "<RRSetKey().ProbesURI()>/<ID>", nothing escaped; the separator is written also for an
  // empty ID.
  std::string URI() const;

  bool operator==(const ProbeKey&) const = default;
};

struct ProbeDetailsLimitDTO {
  int64_t Warning = 0;
  int64_t Critical = 0;
  int64_t Fail = 0;

  nlohmann::ordered_json ToJSON() const;
  bool operator==(const ProbeDetailsLimitDTO&) const = default;
};

// Limit name to limit. Absent is written as null, empty as {}.
using ProbeLimits = std::optional<std::map<std::string, ProbeDetailsLimitDTO>>;

struct PingProbeDetailsDTO {
  int64_t Packets = 0;     // left out when 0
  int64_t PacketSize = 0;  // left out when 0
  ProbeLimits Limits;

  nlohmann::ordered_json ToJSON() const;
  bool operator==(const PingProbeDetailsDTO&) const = default;
};

struct Transaction {
  std::string Method;
  std::string URL;
  std::string TransmittedData;   // left out when empty
  bool FollowRedirects = false;  // left out when false
  ProbeLimits Limits;

  nlohmann::ordered_json ToJSON() const;
  bool operator==(const Transaction&) const = default;
};

struct HTTPProbeDetailsDTO {
  std::optional<std::vector<Transaction>> Transactions;  // absent is written as null
  std::optional<ProbeDetailsLimitDTO> TotalLimits;       // left out when absent

  nlohmann::ordered_json ToJSON() const;
  bool operator==(const HTTPProbeDetailsDTO&) const = default;
};

struct DNSProbeDetailsDTO {
  int64_t Port = 0;
  bool TCPOnly = false;
  std::string RecordType;  // "type"
  std::string OwnerName;
  ProbeLimits Limits;

  nlohmann::ordered_json ToJSON() const;
  bool operator==(const DNSProbeDetailsDTO&) const = default;
};

struct FTPProbeDetailsDTO {
  int64_t Port = 0;
  bool PassiveMode = false;
  std::string Username;
  std::string Password;
  std::string Path;  // always written
  ProbeLimits Limits;

  nlohmann::ordered_json ToJSON() const;
  bool operator==(const FTPProbeDetailsDTO&) const = default;
};

struct SMTPProbeDetailsDTO {
  int64_t Port = 0;
  ProbeLimits Limits;

  nlohmann::ordered_json ToJSON() const;
  bool operator==(const SMTPProbeDetailsDTO&) const = default;
};

struct SMTPSENDProbeDetailsDTO {
  int64_t Port = 0;
  std::string From;  // always written
  std::string To;    // always written
  std::string Message;
  ProbeLimits Limits;

  nlohmann::ordered_json ToJSON() const;
  bool operator==(const SMTPSENDProbeDetailsDTO&) const = default;
};

struct TCPProbeDetailsDTO {
  int64_t Port = 0;
  std::string ControlIP;
  ProbeLimits Limits;

  nlohmann::ordered_json ToJSON() const;
  bool operator==(const TCPProbeDetailsDTO&) const = default;
};

// One of the seven typed details records, or none.
using ProbeDetail = std::variant<std::monostate, DNSProbeDetailsDTO, FTPProbeDetailsDTO,
                                 HTTPProbeDetailsDTO, PingProbeDetailsDTO, SMTPProbeDetailsDTO,
                                 SMTPSENDProbeDetailsDTO, TCPProbeDetailsDTO>;

// A typed decoding of details text: the record (possibly partly filled) and the decoder's error.
template <class T>
struct Decoded {
  T record;
  base::Status status;
};

// The type-dependent "details" of a probe: the raw JSON text as received, and the typed record
// once decoded. Encoded as the typed record when there is one, else as the raw text, else null.
class ProbeDetailsDTO {
 public:
  ProbeDetailsDTO() = default;
  // A holder built locally: sent as the encoding of `detail`.
  explicit ProbeDetailsDTO(ProbeDetail detail) : Detail(std::move(detail)) {}

  ProbeDetail Detail;

  // Keeps `text` as the raw details; the typed record and the type stay as they are.
  base::Status UnmarshalJSON(std::string_view text);
  // The typed record's JSON, else the raw text byte for byte, else "null".
  std::string MarshalJSON() const;
  const std::string& GetData() const { return data_; }
  // Both render the raw text, which is what every log line that prints a probe shows.
  std::string String() const { return data_; }
  std::string GoString() const { return data_; }
  // The type most recently given to Populate.
  const ProbeType& Type() const { return typ_; }

  // Each decodes the raw text afresh into a zero record (never reading Detail); the record may
  // be partly filled when the status is an error. Empty text fails as end of input.
  Decoded<PingProbeDetailsDTO> PingProbeDetails() const;
  Decoded<HTTPProbeDetailsDTO> HTTPProbeDetails() const;
  Decoded<DNSProbeDetailsDTO> DNSProbeDetails() const;
  Decoded<FTPProbeDetailsDTO> FTPProbeDetails() const;
  Decoded<SMTPProbeDetailsDTO> SMTPProbeDetails() const;
  Decoded<SMTPSENDProbeDetailsDTO> SMTPSENDProbeDetails() const;
  Decoded<TCPProbeDetailsDTO> TCPProbeDetails() const;

  // The accessor of type `t`; an unknown type gives no record and "Invalid ProbeType: %#v".
  Decoded<ProbeDetail> GetDetailsObject(const ProbeType& t) const;
  // Records `t`, then stores the decoded record in Detail; on error Detail is left as it was.
  base::Status Populate(const ProbeType& t);

 private:
  std::string data_;
  ProbeType typ_;
};

// %#v of a typed details record ("<nil>" for none), as the create log lines print it.
std::string GoStringDetail(const ProbeDetail& detail);

struct ProbeInfoDTO {
  std::string ID;          // left out when empty
  std::string PoolRecord;  // left out when empty
  ksvrsdk::ProbeType ProbeType;
  std::string Interval;
  std::optional<std::vector<std::string>> Agents;  // absent is written as null
  int64_t Threshold = 0;
  std::shared_ptr<ProbeDetailsDTO> Details;  // absent is written as null

  // Fails only when raw details text given to the holder is not JSON.
  base::Result<nlohmann::ordered_json> ToJSON() const;
  // `raw` is the text `j` was decoded from: a non-null "details" keeps its text from there.
  static base::Result<ProbeInfoDTO> FromJSON(const nlohmann::json& j, std::string_view raw);
  // One probe from an answer body.
  static base::Result<ProbeInfoDTO> Decode(std::string_view body);
  // %#v: ksvrsdk.ProbeInfoDTO{ID:"…", …, Details:<raw details text>}
  std::string GoString() const;
};

struct ProbeListDTO {
  std::vector<ProbeInfoDTO> Probes;
  QueryInfo Queryinfo;
  ResultInfo Resultinfo;

  // One listing page from an answer body.
  static base::Result<ProbeListDTO> Decode(std::string_view body);
};

class ProbesService {
 public:
  explicit ProbesService(Client& client) : client_(client) {}

  // One request: the probes of that one answer, in order; further pages are not followed.
  Page<ProbeInfoDTO> Select(const RRSetKey& key, const std::string& query) const;
  Found<ProbeInfoDTO> Find(const ProbeKey& key) const;
  // The answer body is not read; the new probe's identity is in the response's "Location".
  Outcome Create(const RRSetKey& key, const ProbeInfoDTO& probe) const;
  Outcome Update(const ProbeKey& key, const ProbeInfoDTO& probe) const;
  Outcome Delete(const ProbeKey& key) const;

 private:
  Client& client_;
};

}  // namespace ksvrsdk
