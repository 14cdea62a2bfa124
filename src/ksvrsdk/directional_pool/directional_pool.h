// Account-level directional groups: named geo groups (region codes) and IP groups (ranges,
// networks and addresses) that directional pools refer to, with their keys and services.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "ksvrsdk/account/account.h"
#include "ksvrsdk/common.h"
#include "ksvrsdk/found.h"
#include "ksvrsdk/http.h"
#include "ksvrsdk/listing.h"
#include "ksvrsdk/profile.h"

namespace ksvrsdk {

class Client;

// A directional group of an account: its kind ("geo" or "ip") and its name. Paths are relative to
// the versioned API root, with every part inserted unchanged.
struct DirectionalPoolKey {
  AccountKey Account;
  std::string Type;
  std::string Name;

  // "<account URI>/dirgroups/<type>", then "/<name>" when there is a name.
  std::string URI() const;
  // URI, then "?sort=NAME&query=<query>&offset=<offset>" with a query, else "?offset=<offset>".
  std::string QueryURI(const std::string& query, int64_t offset) const;
  bool operator==(const DirectionalPoolKey&) const = default;
};

struct GeoDirectionalPoolKey {
  AccountKey Account;
  std::string Name;

  // The key with Type "geo".
  ksvrsdk::DirectionalPoolKey DirectionalPoolKey() const;
  std::string URI() const;
  std::string QueryURI(const std::string& query, int64_t offset) const;
  bool operator==(const GeoDirectionalPoolKey&) const = default;
};

struct IPDirectionalPoolKey {
  AccountKey Account;
  std::string Name;

  // The key with Type "ip".
  ksvrsdk::DirectionalPoolKey DirectionalPoolKey() const;
  std::string URI() const;
  std::string QueryURI(const std::string& query, int64_t offset) const;
  bool operator==(const IPDirectionalPoolKey&) const = default;
};

struct AccountLevelGeoDirectionalGroupDTO {
  std::string Name;
  std::string Description;
  std::vector<std::string> Codes;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<AccountLevelGeoDirectionalGroupDTO> FromJSON(const nlohmann::json& j);
  bool operator==(const AccountLevelGeoDirectionalGroupDTO&) const = default;
};

struct AccountLevelIPDirectionalGroupDTO {
  std::string Name;
  std::string Description;
  // Each written with the members that are not empty, as inside a directional pool's profile.
  std::vector<IPAddrDTO> IPs;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<AccountLevelIPDirectionalGroupDTO> FromJSON(const nlohmann::json& j);
  bool operator==(const AccountLevelIPDirectionalGroupDTO&) const = default;
};

// One page of geo groups; the account's name travels under "zoneName".
struct AccountLevelGeoDirectionalGroupListDTO {
  std::string AccountName;
  std::vector<AccountLevelGeoDirectionalGroupDTO> GeoGroups;
  QueryInfo Queryinfo;
  ResultInfo Resultinfo;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<AccountLevelGeoDirectionalGroupListDTO> FromJSON(const nlohmann::json& j);
};

// One page of IP groups; the account's name travels under "zoneName".
struct AccountLevelIPDirectionalGroupListDTO {
  std::string AccountName;
  std::vector<AccountLevelIPDirectionalGroupDTO> IPGroups;
  QueryInfo Queryinfo;
  ResultInfo Resultinfo;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<AccountLevelIPDirectionalGroupListDTO> FromJSON(const nlohmann::json& j);
};

// The geo groups of an account. Select walks all pages from offset 0 with the library's retry
// rules (a page failing with status 500 or higher is asked for again after a 5-second pause, at
// most 4 times in the whole listing) and logs each page's ResultInfo as a "[DEBUG]" line.
// Create and Update do not read the answer body.
class GeoDirectionalPoolsService {
 public:
  explicit GeoDirectionalPoolsService(Client& client) : client_(client) {}

  Listing<AccountLevelGeoDirectionalGroupDTO> Select(const GeoDirectionalPoolKey& key,
                                                     const std::string& query) const;
  Page<AccountLevelGeoDirectionalGroupDTO> SelectWithOffset(const GeoDirectionalPoolKey& key,
                                                            const std::string& query,
                                                            int64_t offset) const;
  Found<AccountLevelGeoDirectionalGroupDTO> Find(const GeoDirectionalPoolKey& key) const;
  Outcome Create(const GeoDirectionalPoolKey& key,
                 const AccountLevelGeoDirectionalGroupDTO& group) const;
  Outcome Update(const GeoDirectionalPoolKey& key,
                 const AccountLevelGeoDirectionalGroupDTO& group) const;
  Outcome Delete(const GeoDirectionalPoolKey& key) const;

 private:
  Client& client_;
};

// The IP groups of an account: as GeoDirectionalPoolsService, with the ResultInfo lines of
// Select written without a level tag.
class IPDirectionalPoolsService {
 public:
  explicit IPDirectionalPoolsService(Client& client) : client_(client) {}

  Listing<AccountLevelIPDirectionalGroupDTO> Select(const IPDirectionalPoolKey& key,
                                                    const std::string& query) const;
  Page<AccountLevelIPDirectionalGroupDTO> SelectWithOffset(const IPDirectionalPoolKey& key,
                                                           const std::string& query,
                                                           int64_t offset) const;
  Found<AccountLevelIPDirectionalGroupDTO> Find(const IPDirectionalPoolKey& key) const;
  Outcome Create(const IPDirectionalPoolKey& key,
                 const AccountLevelIPDirectionalGroupDTO& group) const;
  Outcome Update(const IPDirectionalPoolKey& key,
                 const AccountLevelIPDirectionalGroupDTO& group) const;
  Outcome Delete(const IPDirectionalPoolKey& key) const;

 private:
  Client& client_;
};

// Hands out the services of the two kinds of group; each call makes a new, equivalent one.
class DirectionalPoolsService {
 public:
  explicit DirectionalPoolsService(Client& client) : client_(client) {}

  GeoDirectionalPoolsService Geos() const { return GeoDirectionalPoolsService(client_); }
  IPDirectionalPoolsService IPs() const { return IPDirectionalPoolsService(client_); }

 private:
  Client& client_;
};

}  // namespace ksvrsdk
