// Pool profiles: the typed forms of a record set's profile and the conversions between them and
// the generic RawProfile. The profile's "@context" member names the kind of pool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "ksvrsdk/raw_profile.h"

namespace ksvrsdk {

// The value of a profile's "@context" member: the URI of the pool kind's JSON schema.
using ProfileSchema = std::string;

// The service's schema host. The four contexts below are byte for byte what the service writes.
inline constexpr std::string_view kProfileSchemaHost = "schemas.kestovar.com";

inline constexpr std::string_view ProfileSchemaDirPool =
    "http://schemas.kestovar.com/DirPool.jsonschema";
inline constexpr std::string_view ProfileSchemaRDPool =
    "http://schemas.kestovar.com/RDPool.jsonschema";
inline constexpr std::string_view ProfileSchemaSBPool =
    "http://schemas.kestovar.com/SBPool.jsonschema";
inline constexpr std::string_view ProfileSchemaTCPool =
    "http://schemas.kestovar.com/TCPool.jsonschema";

// State of one record of a traffic-controller or SB pool; element i belongs to the record set's
// rdata element i.
struct SBRDataInfo {
  std::string State;
  bool RunProbes = false;
  int64_t Priority = 0;
  int64_t FailoverDelay = 0;
  int64_t Threshold = 0;
  int64_t Weight = 0;

  bool operator==(const SBRDataInfo&) const = default;
};

struct BackupRecord {
  std::string RData;
  int64_t FailoverDelay = 0;

  bool operator==(const BackupRecord&) const = default;
};

// One IP range, network or address.
struct IPAddrDTO {
  std::string Start;
  std::string End;
  std::string CIDR;
  std::string Address;

  bool operator==(const IPAddrDTO&) const = default;
};

struct GeoInfo {
  std::string Name;
  bool IsAccountLevel = false;
  // Absent: no "codes" member; present and empty: "codes": [].
  std::optional<std::vector<std::string>> Codes;

  bool operator==(const GeoInfo&) const = default;
};

struct IPInfo {
  std::string Name;
  bool IsAccountLevel = false;
  std::optional<std::vector<IPAddrDTO>> Ips;

  bool operator==(const IPInfo&) const = default;
};

// Directional information of one record, or of the no-response answer.
struct DPRDataInfo {
  bool AllNonConfigured = false;
  std::optional<ksvrsdk::IPInfo> IPInfo;
  std::optional<ksvrsdk::GeoInfo> GeoInfo;
  std::string Type;

  bool operator==(const DPRDataInfo&) const = default;
};

// The RawProfile() members encode the profile as it stands; they neither check nor fill
// Context, which the caller sets to the matching ProfileSchema constant.

struct TCPoolProfile {
  ProfileSchema Context;
  std::string Description;
  bool RunProbes = false;
  bool ActOnProbes = false;
  int64_t MaxToLB = 0;
  std::vector<SBRDataInfo> RDataInfo;
  std::optional<ksvrsdk::BackupRecord> BackupRecord;

  ksvrsdk::RawProfile RawProfile() const;
  bool operator==(const TCPoolProfile&) const = default;
};

struct RDPoolProfile {
  ProfileSchema Context;
  std::string Order;
  std::string Description;

  ksvrsdk::RawProfile RawProfile() const;
  bool operator==(const RDPoolProfile&) const = default;
};

struct SBPoolProfile {
  ProfileSchema Context;
  std::string Description;
  bool RunProbes = false;
  bool ActOnProbes = false;
  std::string Order;
  int64_t MaxActive = 0;
  int64_t MaxServed = 0;
  std::vector<SBRDataInfo> RDataInfo;
  std::vector<BackupRecord> BackupRecords;

  ksvrsdk::RawProfile RawProfile() const;
  bool operator==(const SBPoolProfile&) const = default;
};

struct DirPoolProfile {
  ProfileSchema Context;
  std::string Description;
  std::string ConflictResolve;
  std::vector<DPRDataInfo> RDataInfo;
  // Written only when one of its fields is not zero.
  DPRDataInfo NoResponse;

  ksvrsdk::RawProfile RawProfile() const;
  bool operator==(const DirPoolProfile&) const = default;
};

// One of the four typed profiles, by value.
using ProfileObject = std::variant<TCPoolProfile, RDPoolProfile, SBPoolProfile, DirPoolProfile>;

// The "@context" member of `profile`; an error when the profile has none or it is not text.
base::Result<ProfileSchema> GetContext(const RawProfile& profile);

// The typed profile, when "@context" is exactly that kind's constant (otherwise the error
// "incorrect JSON-LD @context for TCPoolProfile %s" and its twins, with nothing decoded), and
// the whole profile decodes.
base::Result<TCPoolProfile> GetTCPoolProfile(const RawProfile& profile);
base::Result<RDPoolProfile> GetRDPoolProfile(const RawProfile& profile);
base::Result<SBPoolProfile> GetSBPoolProfile(const RawProfile& profile);
base::Result<DirPoolProfile> GetDirPoolProfile(const RawProfile& profile);

// The typed profile that "@context" selects, with that getter's error; any other context is
// "fallthrough on GetProfileObject type %s".
base::Result<ProfileObject> GetProfileObject(const RawProfile& profile);

}  // namespace ksvrsdk
