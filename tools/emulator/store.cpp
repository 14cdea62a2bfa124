#include "store.h"

namespace emulator {

const StoredRRSet* Store::Find(const std::string& zone, const std::string& rrtype,
                               const std::string& owner_name) const {
  auto it = rrsets_.find(Key{zone, owner_name, rrtype});
  return it == rrsets_.end() ? nullptr : &it->second;
}

std::vector<const StoredRRSet*> Store::Select(const std::string& zone, const std::string& rrtype,
                                              const std::string& owner_name) const {
  const bool any_type = rrtype.empty() || rrtype == "ANY";
  std::vector<const StoredRRSet*> out;
  for (const auto& [key, rrset] : rrsets_) {
    if (rrset.zone != zone) continue;
    if (!any_type && rrset.rrtype != rrtype) continue;
    if (!owner_name.empty() && rrset.owner_name != owner_name) continue;
    out.push_back(&rrset);
  }
  return out;
}

void Store::Put(StoredRRSet rrset) {
  Key key{rrset.zone, rrset.owner_name, rrset.rrtype};
  rrsets_.insert_or_assign(std::move(key), std::move(rrset));
}

bool Store::Remove(const std::string& zone, const std::string& rrtype,
                   const std::string& owner_name) {
  return rrsets_.erase(Key{zone, owner_name, rrtype}) > 0;
}

std::vector<const StoredRRSet*> Store::All() const {
  std::vector<const StoredRRSet*> out;
  for (const auto& [key, rrset] : rrsets_) out.push_back(&rrset);
  return out;
}

Json RRSetJson(const StoredRRSet& rrset) {
  Json out{{"ownerName", rrset.owner_name},
           {"rrtype", rrset.rrtype},
           {"ttl", rrset.ttl},
           {"rdata", rrset.rdata}};
  if (!rrset.profile.is_null()) out["profile"] = rrset.profile;
  return out;
}

}  // namespace emulator
