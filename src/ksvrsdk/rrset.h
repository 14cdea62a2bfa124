// Record sets, their keys and paths, and the record-set service.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "ksvrsdk/common.h"
#include "ksvrsdk/http.h"
#include "ksvrsdk/listing.h"
#include "ksvrsdk/raw_profile.h"

namespace ksvrsdk {

class ZoneSnapshots;

class Client;

// Addresses a record set; all paths are relative to the versioned API root, with the parts
// inserted unchanged.
struct RRSetKey {
  std::string Zone;
  std::string Type;  // may be empty
  std::string Name;  // may be empty

  // Refuses a zone, type or name that would change what the key's paths address (see
  // ValidatePathPart); the record-set service checks this before every request.
  base::Status Validate() const;
  // "zones/<zone>/rrsets", then "/<type>" when there is a type, then "/<name>" when there are
  // both a type and a name.
  std::string URI() const;
  // URI of the key with an empty type read as "ANY", then "?offset=<offset>".
  std::string QueryURI(int64_t offset) const;
  std::string AlertsURI() const;
  // AlertsURI alone at offset 0, else with "?offset=<offset>".
  std::string AlertsQueryURI(int64_t offset) const;
  std::string EventsURI() const;
  // With a query "?sort=NAME&query=<query>&offset=<offset>"; without one EventsURI alone at
  // offset 0, else "?offset=<offset>".
  std::string EventsQueryURI(const std::string& query, int64_t offset) const;
  std::string NotificationsURI() const;
  // With a query "?sort=NAME&query=<query>&offset=<offset>", else "?offset=<offset>".
  std::string NotificationsQueryURI(const std::string& query, int64_t offset) const;
  std::string ProbesURI() const;
  // With a query "?sort=NAME&query=<query>", else ProbesURI alone.
  std::string ProbesQueryURI(const std::string& query) const;
};

struct RRSet {
  std::string OwnerName;
  std::string RRType;
  int64_t TTL = 0;
  // Absent is written as null, empty as [].
  std::optional<std::vector<std::string>> RData;
  // Written only when it is neither null nor empty.
  RawProfile Profile;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<RRSet> FromJSON(const nlohmann::json& j);
};

// The record type without the numeric code some answers write after it: "A (1)" is "A".
std::string PlainRRType(std::string_view rrtype);

struct RRSetListDTO {
  std::string ZoneName;
  std::vector<RRSet> Rrsets;
  QueryInfo Queryinfo;
  ResultInfo Resultinfo;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<RRSetListDTO> FromJSON(const nlohmann::json& j);
};

class RRSetsService {
 public:
  explicit RRSetsService(Client& client) : client_(client) {}

  Page<RRSet> SelectWithOffset(const RRSetKey& key, int64_t offset) const;
  // All pages from offset 0, with the retry rules of TasksService::Select; a not-found answer
  // ends the listing at once.
  Listing<RRSet> Select(const RRSetKey& key) const;
  // Select that takes the page of an offset from `fetched` (pages already asked for, by the
  // offset they were asked at) the first time the walk reaches it, and asks for the others.
  Listing<RRSet> SelectWithPages(const RRSetKey& key, std::map<int64_t, Page<RRSet>> fetched) const;
  // Select for a read of the current state (plan, refresh, import): served from a listing of
  // the zone when snapshots are on and one holds the key (zone_snapshots.h), else Select.
  Listing<RRSet> SelectForRead(const RRSetKey& key) const;
  // Every record set of `zone` (all pages): from the zone's listing when snapshots are on,
  // else Select of the zone.
  Listing<RRSet> SelectZoneForRead(const std::string& zone) const;
  // What `key` holds before this process changes it (the survey before a create, the kind check
  // before an update or delete): from a listing of the zone when snapshots are on and the zone
  // is small against the changes under way (zone_snapshots.h), else Select; none when the key
  // holds no record set.
  base::Result<std::optional<RRSet>> SurveyBeforeChange(const RRSetKey& key) const;
  // Serves SelectForRead from listings of the zones from now on. Call before sharing the client.
  void EnableZoneSnapshots();
  // The answer body must be one JSON value (it is discarded): an empty body fails with "EOF".
  Outcome Create(const RRSetKey& key, const RRSet& rrset) const;
  Outcome Update(const RRSetKey& key, const RRSet& rrset) const;
  Outcome Delete(const RRSetKey& key) const;

 private:
  Client& client_;
  std::shared_ptr<ZoneSnapshots> snapshots_;  // none: every read asks the service
};

}  // namespace ksvrsdk
