// The record sets held by the emulator, keyed by zone, owner name and type.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "http_util.h"

namespace emulator {

struct StoredRRSet {
  std::string zone;        // with a trailing dot
  std::string owner_name;  // fully qualified
  std::string rrtype;
  Json ttl;
  Json rdata;
  Json profile;  // null: no profile
};

class Store {
 public:
  const StoredRRSet* Find(const std::string& zone, const std::string& rrtype,
                          const std::string& owner_name) const;
  // Record sets of `zone` in key order; an empty `rrtype` or "ANY" matches every type, an empty
  // `owner_name` every name.
  std::vector<const StoredRRSet*> Select(const std::string& zone, const std::string& rrtype,
                                         const std::string& owner_name) const;
  // Adds or replaces.
  void Put(StoredRRSet rrset);
  bool Remove(const std::string& zone, const std::string& rrtype, const std::string& owner_name);
  std::vector<const StoredRRSet*> All() const;
  void Clear() { rrsets_.clear(); }

 private:
  using Key = std::tuple<std::string, std::string, std::string>;  // zone, owner name, type
  std::map<Key, StoredRRSet> rrsets_;
};

// The record set as the service sends it: ownerName, rrtype, ttl, rdata and, when present, profile.
Json RRSetJson(const StoredRRSet& rrset);

}  // namespace emulator
