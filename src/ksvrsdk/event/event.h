// Scheduled events of a pool record set, their keys and the events service.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "ksvrsdk/common.h"
#include "ksvrsdk/found.h"
#include "ksvrsdk/http.h"
#include "ksvrsdk/listing.h"
#include "ksvrsdk/rrset.h"
#include "ksvrsdk/time_value.h"

namespace ksvrsdk {

class Client;

// One event of the record set Zone/Type/Name, identified by GUID.
struct EventKey {
  std::string Zone;
  std::string Type;
  std::string Name;
  std::string GUID;

  ksvrsdk::RRSetKey RRSetKey() const;
  // The record set's EventsURI, "/" and the GUID (inserted unchanged).
  std::string URI() const;
  bool operator==(const EventKey&) const = default;
};

struct EventInfoDTO {
  std::string ID;
  std::string PoolRecord;
  std::string EventType;  // JSON "type"
  Time Start;
  std::string Repeat;
  Time End;
  std::string Notify;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<EventInfoDTO> FromJSON(const nlohmann::json& j);
  bool operator==(const EventInfoDTO&) const = default;
};

struct EventInfoListDTO {
  std::vector<EventInfoDTO> Events;
  QueryInfo Queryinfo;
  ResultInfo Resultinfo;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<EventInfoListDTO> FromJSON(const nlohmann::json& j);
};

// Events are created on the record set's events collection and addressed by GUID afterwards.
// Create and Update do not read the answer body.
class EventsService {
 public:
  explicit EventsService(Client& client) : client_(client) {}

  // All pages from offset 0 with the library's retry rules; each page's ResultInfo is logged
  // without a level tag.
  Listing<EventInfoDTO> Select(const RRSetKey& key, const std::string& query) const;
  // GET of the key's EventsQueryURI: the bare events path at offset 0 without a query.
  Page<EventInfoDTO> SelectWithOffset(const RRSetKey& key, const std::string& query,
                                      int64_t offset) const;
  Found<EventInfoDTO> Find(const EventKey& key) const;
  Outcome Create(const RRSetKey& key, const EventInfoDTO& event) const;
  Outcome Update(const EventKey& key, const EventInfoDTO& event) const;
  Outcome Delete(const EventKey& key) const;

 private:
  Client& client_;
};

}  // namespace ksvrsdk
