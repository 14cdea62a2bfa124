#include "kestovar/common.h"

#include <fmt/format.h>

#include "base/gofmt.h"
#include "kestovar/go_format.h"

namespace kestovar {

namespace {

constexpr int64_t kNotFoundCode = 70002;

}  // namespace

bool isNotFound(const base::Error& error) {
  const auto* list = error.As<ksvrsdk::ErrorResponseList>();
  return list != nullptr && !list->Responses.empty() &&
         list->Responses.front().ErrorCode == kNotFoundCode;
}

ksvrsdk::RRSetKey rRSetResource::RRSetKey() const {
  return ksvrsdk::RRSetKey{Zone, RRType, OwnerName};
}

ksvrsdk::RRSet rRSetResource::RRSet() const {
  ksvrsdk::RRSet r;
  r.OwnerName = OwnerName;
  r.RRType = RRType;
  r.TTL = TTL;
  r.RData = RData;
  r.Profile = Profile;
  return r;
}

std::string rRSetResource::ID() const { return fmt::format("{}.{}", OwnerName, Zone); }

std::string rRSetResource::String() const {
  return fmt::format("{{OwnerName:{} RRType:{} RData:{} TTL:{} Profile:{} Zone:{}}}", OwnerName,
                     RRType, GoList(RData.value_or(std::vector<std::string>{})), TTL,
                     Profile.is_object() ? GoJSON(Profile) : std::string("map[]"), Zone);
}

std::string rRSetResource::GoString() const {
  return fmt::format(
      "kestovar.rRSetResource{{OwnerName:{}, RRType:{}, RData:{}, TTL:{}, Profile:{}, Zone:{}}}",
      base::GoQuote(OwnerName), base::GoQuote(RRType), GoSyntaxList(RData), TTL,
      GoSyntaxJSONObject(Profile), base::GoQuote(Zone));
}

std::string GoStringRRSet(const ksvrsdk::RRSet& rrset) {
  return fmt::format("ksvrsdk.RRSet{{OwnerName:{}, RRType:{}, TTL:{}, RData:{}, Profile:{}}}",
                     base::GoQuote(rrset.OwnerName), base::GoQuote(rrset.RRType), rrset.TTL,
                     GoSyntaxList(rrset.RData), GoSyntaxJSONObject(rrset.Profile));
}

std::vector<std::string> unzipRdataHosts(const schema::Datum::List& blocks) {
  std::vector<std::string> hosts;
  hosts.reserve(blocks.size());
  for (const auto& block : blocks) {
    const auto& m = block.AsMap();
    auto it = m.find("host");
    hosts.push_back(it == m.end() ? std::string() : it->second.AsString());
  }
  return hosts;
}

schema::Set makeSetFromStrings(const std::vector<std::string>& items) {
  return schema::NewStringSet(items);
}

std::optional<std::vector<std::string>> stringsOfSet(const schema::Set& set) {
  if (set.Len() == 0) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& e : set.List()) out.push_back(e.AsString());
  return out;
}

std::string hostnameOf(const std::string& owner_name, const std::string& zone) {
  if (owner_name.empty()) return zone;
  if (owner_name.back() == '.') return owner_name;
  return fmt::format("{}.{}", owner_name, zone);
}

base::Result<std::optional<ksvrsdk::RRSet>> readRecordSet(const ksvrsdk::Client& client,
                                                          const ksvrsdk::RRSetKey& key,
                                                          const std::string& error_prefix) {
  auto listing = client.RRSets.Select(key);
  if (!listing.status.ok()) {
    if (isNotFound(listing.status.error())) return std::optional<ksvrsdk::RRSet>();
    return listing.status.error().WithPrefix(error_prefix);
  }
  if (listing.items.empty()) {
    return base::Error(error_prefix + "the service listed no record set for " + key.URI());
  }
  return std::optional<ksvrsdk::RRSet>(std::move(listing.items.front()));
}

schema::ImportForm recordSetImportForm(bool with_type) {
  schema::ImportForm form{.parts = {{"ZONE", "zone"}, {"NAME", "name"}}};
  if (with_type) form.parts.push_back({"TYPE", "type"});
  form.id = [](const std::vector<std::string>& parts) {
    return rRSetResource{.OwnerName = parts[1], .Zone = parts[0]}.ID();
  };
  return form;
}

base::Result<ksvrsdk::Client*> clientOf(const schema::Meta& meta) {
  auto* client = schema::MetaAs<ksvrsdk::Client>(meta);
  if (client == nullptr) return base::Error("the provider has no configured Kestovar client");
  return client;
}

}  // namespace kestovar
