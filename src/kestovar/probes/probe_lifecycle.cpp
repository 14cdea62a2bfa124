#include "kestovar/probes/probe_lifecycle.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/gofmt.h"
#include "base/log.h"
#include "kestovar/change/holds_members.h"
#include "kestovar/probes/probe_format.h"
#include "kestovar/probes/probe_identifier.h"

namespace kestovar {

namespace {

// Every member of the sent details is in the listed ones (the service may add its own); without
// details sent, the service's defaults are whatever they are.
bool sameDetails(const ksvrsdk::ProbeInfoDTO& listed, const probeResource& r) {
  if (!r.Details) return true;
  return holdsMembers(nlohmann::json::parse(listed.Details ? listed.Details->MarshalJSON() : "null",
                                            nullptr, false),
                      nlohmann::json::parse(r.Details->MarshalJSON(), nullptr, false));
}

// Why the probes that may be the one an unconfirmed create made could not be listed.
base::Error unconfirmedListingFailed(const probeResource& r, const base::Error& error,
                                     const std::string& error_prefix) {
  return error.WithPrefix(
      error_prefix + "the create of this probe was never confirmed, and listing the probes of " +
      r.RRSetKey().URI() + " to find it failed: ");
}

base::Result<Claim> claimUnconfirmedProbe(const ksvrsdk::Client& client, const probeResource& r,
                                          const schema::ResourceData& d) {
  auto now = surveyProbes(client, r);
  if (!now.ok()) return now.error();
  return ClaimUnconfirmed(d, kProbesBefore, *now);
}

}  // namespace

bool probeHoldsWhatWasSent(const ksvrsdk::ProbeInfoDTO& found, const probeResource& r) {
  std::vector<std::string> sent = r.Agents;
  std::vector<std::string> got = found.Agents.value_or(std::vector<std::string>{});
  std::sort(sent.begin(), sent.end());
  std::sort(got.begin(), got.end());
  return found.ProbeType == r.Type && found.Interval == r.Interval &&
         found.Threshold == r.Threshold && found.PoolRecord == r.PoolRecord && sent == got &&
         probeIdentifierProblem(found.ID).empty() && sameDetails(found, r);
}

Survey surveyProbes(const ksvrsdk::Client& client, const probeResource& r) {
  ksvrsdk::Page<ksvrsdk::ProbeInfoDTO> listing = client.Probes.Select(r.RRSetKey(), "");
  if (!listing.outcome.ok()) return listing.outcome.error();
  std::vector<Candidate> candidates;
  for (const auto& p : listing.items) candidates.push_back({p.ID, probeHoldsWhatWasSent(p, r)});
  return candidates;
}

base::Status readUnconfirmedProbe(
    const ksvrsdk::Client& client, const probeResource& r, schema::ResourceData& d,
    const std::string& type_name,
    const std::function<base::Status(const ksvrsdk::ProbeInfoDTO&, schema::ResourceData&)>&
        populate) {
  auto claim = claimUnconfirmedProbe(client, r, d);
  if (!claim.ok() && ksvrsdk::IsNotFound(claim.error())) {
    d.SetId("");  // the record set is gone, and its probes with it
    return base::Ok();
  }
  if (!claim.ok()) return unconfirmedListingFailed(r, claim.error(), "not found: ");
  if (claim->kind != Claim::Kind::kOurs) {
    base::Logf(
        "[INFO] {}: no single new probe like the unconfirmed one among the probes of {}; "
        "it stays {}",
        type_name, r.RRSetKey().URI(), kUnconfirmedProbeID);
    return base::Ok();
  }
  ksvrsdk::ProbeKey key = r.Key();
  key.ID = claim->ids.front();
  ksvrsdk::Found<ksvrsdk::ProbeInfoDTO> found = client.Probes.Find(key);
  if (!found.outcome.ok()) {
    if (ksvrsdk::IsNotFound(found.outcome.error())) return base::Ok();
    return found.outcome.error().WithPrefix("not found: ");
  }
  base::Logf("[INFO] {}: the unconfirmed probe was found as {}", type_name, key.ID);
  d.SetPrivate("");
  return populate(found.item, d);
}

base::Result<std::string> unconfirmedProbeToDelete(const ksvrsdk::Client& client,
                                                   const probeResource& r,
                                                   const schema::ResourceData& d,
                                                   const std::string& type_name) {
  auto claim = claimUnconfirmedProbe(client, r, d);
  if (!claim.ok() && !ksvrsdk::IsNotFound(claim.error())) {
    return unconfirmedListingFailed(r, claim.error(), "delete failed: ");
  }
  if (claim.ok() && claim->kind == Claim::Kind::kSeveral) {
    return base::Error(fmt::format(
        "delete failed: the create of this probe was never confirmed, and {} new probes like it "
        "exist among the probes of {} ({}), so which one it made is not known; delete the one "
        "it made at the service, then remove this resource from the state",
        claim->ids.size(), r.RRSetKey().URI(), quotedList(claim->ids)));
  }
  if (!claim.ok() || claim->kind != Claim::Kind::kOurs) {
    base::Logf("[INFO] {}: no new probe like the unconfirmed one exists; nothing to delete",
               type_name);
    return std::string();
  }
  base::Logf("[INFO] {}: the unconfirmed probe was found as {}", type_name, claim->ids.front());
  return claim->ids.front();
}

}  // namespace kestovar
