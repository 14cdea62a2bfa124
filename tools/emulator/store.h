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

// A probe below an "A" record set, as the service answers it ("id" included).
struct StoredProbe {
  std::string id;
  Json probe;
};

class Store {
 public:
  const StoredRRSet* Find(const std::string& zone, const std::string& rrtype,
                          const std::string& owner_name) const;
  // Record sets of `zone` in key order; an empty `rrtype` or "ANY" matches every type, an empty
  // `owner_name` every name.
  std::vector<const StoredRRSet*> Select(const std::string& zone, const std::string& rrtype,
                                         const std::string& owner_name) const;
  // Adds or replaces; a replaced record set keeps its probes.
  void Put(StoredRRSet rrset);
  // Removing an "A" record set removes its probes with it.
  bool Remove(const std::string& zone, const std::string& rrtype, const std::string& owner_name);
  std::vector<const StoredRRSet*> All() const;
  void Clear() {
    rrsets_.clear();
    probes_.clear();
  }

  // The probes of the "A" record set of `owner_name`, in the order they were created.
  const std::vector<StoredProbe>& ProbesOf(const std::string& zone,
                                           const std::string& owner_name) const;
  StoredProbe* FindProbe(const std::string& zone, const std::string& owner_name,
                         const std::string& id);
  void AddProbe(const std::string& zone, const std::string& owner_name, StoredProbe probe);
  bool RemoveProbe(const std::string& zone, const std::string& owner_name, const std::string& id);
  // Every probe with the zone and owner name it hangs below.
  std::vector<std::tuple<std::string, std::string, const StoredProbe*>> AllProbes() const;

 private:
  using Key = std::tuple<std::string, std::string, std::string>;  // zone, owner name, type
  using ProbesKey = std::pair<std::string, std::string>;          // zone, owner name
  std::map<Key, StoredRRSet> rrsets_;
  std::map<ProbesKey, std::vector<StoredProbe>> probes_;
};

// The record set as the service sends it: ownerName, rrtype (with its number when `type_codes`,
// see TypeWithCode), ttl, rdata and, when present, profile.
Json RRSetJson(const StoredRRSet& rrset, bool type_codes);

}  // namespace emulator
