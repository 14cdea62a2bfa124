/*
 * Keeps record sets and probes in two ordered maps linked only by zone and owner name. Lookups
 * hand out pointers or references into the maps, not copies, so they must not be used after the
 * entry is removed or the store cleared. RRSetJson turns a stored set into its answer form.
 */
#include "store.h"

#include "rrtype_codes.h"

namespace emulator {

const StoredRRSet* Store::Find(const std::string& zone, const std::string& rrtype,
                               const std::string& owner_name) const {
  auto it = rrsets_.find(Key{zone, owner_name, rrtype});
  return it == rrsets_.end() ? nullptr : &it->second;
}

std::vector<const StoredRRSet*> Store::Select(const std::string& zone, const std::string& rrtype,
                                              const std::string& owner_name) const {
  // An exact type cannot narrow the range when the name is empty, because the type comes last in
  // the key; it is filtered inside the loop instead.
  const bool any_type = rrtype.empty() || rrtype == "ANY";
  std::vector<const StoredRRSet*> out;
  // Keys start with the zone and the owner name, so the matches lie in one range of the map: a
  // read by key in a large zone costs no walk over the zone.
  for (auto it = rrsets_.lower_bound(Key{zone, owner_name, ""}); it != rrsets_.end(); ++it) {
    const auto& [key_zone, key_name, key_type] = it->first;
    // The empty type sorts before every other, so the walk starts at the first matching key and
    // the first mismatch ends it. With an empty owner name the walk covers the whole zone and
    // stops at the next one.
    if (key_zone != zone || (!owner_name.empty() && key_name != owner_name)) break;
    if (!any_type && key_type != rrtype) continue;
    out.push_back(&it->second);
  }
  return out;
}

void Store::Put(StoredRRSet rrset) {
  // The key takes copies of the three strings, so moving the record set afterwards leaves it
  // intact.
  Key key{rrset.zone, rrset.owner_name, rrset.rrtype};
  rrsets_.insert_or_assign(std::move(key), std::move(rrset));
}

bool Store::Remove(const std::string& zone, const std::string& rrtype,
                   const std::string& owner_name) {
  if (rrsets_.erase(Key{zone, owner_name, rrtype}) == 0) return false;
  // Probes are keyed without a type, so this check keeps them when, say, the "TXT" set of the same
  // name is removed.
  if (rrtype == "A") probes_.erase(ProbesKey{zone, owner_name});
  return true;
}

const std::vector<StoredProbe>& Store::ProbesOf(const std::string& zone,
                                                const std::string& owner_name) const {
  // A name without probes has no map entry; the shared empty vector gives the returned reference
  // something that outlives the call.
  static const std::vector<StoredProbe> kNone;
  auto it = probes_.find(ProbesKey{zone, owner_name});
  return it == probes_.end() ? kNone : it->second;
}

StoredProbe* Store::FindProbe(const std::string& zone, const std::string& owner_name,
                              const std::string& id) {
  auto it = probes_.find(ProbesKey{zone, owner_name});
  if (it == probes_.end()) return nullptr;
  for (StoredProbe& probe : it->second) {
    if (probe.id == id) return &probe;
  }
  return nullptr;
}

void Store::AddProbe(const std::string& zone, const std::string& owner_name, StoredProbe probe) {
  // Creates the list on the first probe. Growing the vector can move its elements, so pointers
  // from FindProbe or AllProbes for this name do not survive the call.
  probes_[ProbesKey{zone, owner_name}].push_back(std::move(probe));
}

bool Store::RemoveProbe(const std::string& zone, const std::string& owner_name,
                        const std::string& id) {
  auto it = probes_.find(ProbesKey{zone, owner_name});
  if (it == probes_.end()) return false;
  const bool removed =
      std::erase_if(it->second, [&](const StoredProbe& p) { return p.id == id; }) > 0;
  // An emptied list is dropped with its entry, which ends any reference ProbesOf returned for it.
  if (it->second.empty()) probes_.erase(it);
  return removed;
}

std::vector<std::tuple<std::string, std::string, const StoredProbe*>> Store::AllProbes() const {
  std::vector<std::tuple<std::string, std::string, const StoredProbe*>> out;
  for (const auto& [key, probes] : probes_) {
    for (const StoredProbe& probe : probes) out.emplace_back(key.first, key.second, &probe);
  }
  return out;
}

std::vector<const StoredRRSet*> Store::All() const {
  std::vector<const StoredRRSet*> out;
  for (const auto& [key, rrset] : rrsets_) out.push_back(&rrset);
  return out;
}

Json RRSetJson(const StoredRRSet& rrset, bool type_codes) {
  Json out{{"ownerName", rrset.owner_name},
           {"rrtype", type_codes ? TypeWithCode(rrset.rrtype) : rrset.rrtype},
           {"ttl", rrset.ttl},
           {"rdata", rrset.rdata}};
  if (!rrset.profile.is_null()) out["profile"] = rrset.profile;
  return out;
}

}  // namespace emulator
