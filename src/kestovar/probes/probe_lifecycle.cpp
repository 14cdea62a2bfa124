/*
 * Settles probes whose create got no clear answer, and supplies the comparison and listing that
 * the create uses as well. unconfirmedProbeParts packs the lookups into callbacks, and
 * SettleUnconfirmed runs them to decide which probe, if there is one, came from the create. The
 * read turns that decision into new resource data, while the delete only gets an identifier back
 * and sends the request itself. Both hold on to an undecided outcome as an error instead of
 * guessing.
 */
#include "kestovar/probes/probe_lifecycle.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/gofmt.h"
#include "base/log.h"
#include "kestovar/change/created_by_task.h"
#include "kestovar/change/holds_members.h"
#include "kestovar/probes/probe_format.h"
#include "kestovar/probes/probe_identifier.h"

namespace kestovar {

namespace {

// Every member of the sent details is in the listed ones (the service may add its own); without
// details sent, the service's defaults are whatever they are.
bool sameDetails(const ksvrsdk::ProbeInfoDTO& listed, const probeResource& r) {
  if (!r.Details) return true;
  // With exceptions turned off, text that is not JSON gives a discarded value instead of throwing.
  // A listed probe without details is compared as JSON null.
  return holdsMembers(nlohmann::json::parse(listed.Details ? listed.Details->MarshalJSON() : "null",
                                            nullptr, false),
                      nlohmann::json::parse(r.Details->MarshalJSON(), nullptr, false));
}

// Why the "Location" header of a create answer cannot name the new probe.
std::string locationProblem(const std::string& location) {
  if (location.empty()) {
    return "the service's answer has no \"Location\" header naming the new probe";
  }
  return fmt::format(
      "the \"Location\" header {} of the service's answer cannot be a probe "
      "identifier: {}",
      base::GoQuote(location), probeIdentifierProblem(location));
}

// What settles an unconfirmed probe: the task of its create while the service knows it, else
// the one new probe like it, by the claim rule.
UnconfirmedParts unconfirmedProbeParts(const ksvrsdk::Client& client, const probeResource& r) {
  // The callbacks hold client and r by reference, so the parts must not outlive the arguments of
  // the function that asked for them.
  return UnconfirmedParts{
      .noun = "probe",
      .place = "the probes of " + r.RRSetKey().URI(),
      .seen_before_key = kProbesBefore,
      .named = [&r](const ksvrsdk::Outcome& created) { return probeNamedBy(created, r); },
      .survey = [&client, &r] { return surveyProbes(client, r); },
      .listed = quotedList,
  };
}

}  // namespace

bool probeHoldsWhatWasSent(const ksvrsdk::ProbeInfoDTO& found, const probeResource& r) {
  std::vector<std::string> sent = r.Agents;
  // An answer without agents counts as an empty list, so it matches only a record that has none.
  // Both lists are sorted copies: b, a equals a, b, but a, a, b does not, because duplicates
  // count.
  std::vector<std::string> got = found.Agents.value_or(std::vector<std::string>{});
  std::sort(sent.begin(), sent.end());
  std::sort(got.begin(), got.end());
  return found.ProbeType == r.Type && found.Interval == r.Interval &&
         found.Threshold == r.Threshold && found.PoolRecord == r.PoolRecord && sent == got &&
         probeIdentifierProblem(found.ID).empty() && sameDetails(found, r);
}

Survey surveyProbes(const ksvrsdk::Client& client, const probeResource& r) {
  ksvrsdk::Page<ksvrsdk::ProbeInfoDTO> listing = client.Probes.Select(r.RRSetKey(), "");
  // A failed listing is passed on as an error and not as an empty list, which would read as proof
  // that no probe exists.
  if (!listing.outcome.ok()) return listing.outcome.error();
  std::vector<Candidate> candidates;
  // Probes that do not match are kept as well, with the flag false, so that the list also serves
  // as the record of what was there before a create.
  for (const auto& p : listing.items) candidates.push_back({p.ID, probeHoldsWhatWasSent(p, r)});
  return candidates;
}

base::Result<std::string> probeNamedBy(const ksvrsdk::Outcome& created, const probeResource& r) {
  const std::string location = created.response ? created.response->Header("Location") : "";
  // Without a response the location is empty, comes back from probeIDFromLocation unchanged and is
  // refused as an empty identifier on the next line.
  const std::string id = probeIDFromLocation(location, r);
  if (!probeIdentifierProblem(id).empty()) return base::Error(locationProblem(location));
  return id;
}

base::Status readUnconfirmedProbe(
    const ksvrsdk::Client& client, const probeResource& r, schema::ResourceData& d,
    const std::string& type_name,
    const std::function<base::Status(const ksvrsdk::ProbeInfoDTO&, schema::ResourceData&)>&
        populate) {
  const UnconfirmedParts parts = unconfirmedProbeParts(client, r);
  auto settled = SettleUnconfirmed(client, d, parts);
  // This case has to come before the general error below, which would otherwise report a vanished
  // record set as a failed read.
  if (!settled.ok() && ksvrsdk::IsNotFound(settled.error())) {
    d.SetId("");  // the record set is gone, and its probes with it
    return base::Ok();
  }
  if (!settled.ok()) return settled.error().WithPrefix("not found: ");
  if (settled->refused) {
    base::Logf("[INFO] {}: the task of the unconfirmed probe made none", type_name);
    d.SetId("");
    return base::Ok();
  }
  // The identifier and the private data are left alone here, so the next read can settle the probe
  // from the same starting point.
  if (settled->Undecided()) return base::Error(NotKnownYet(d, parts, *settled));
  // Success without a change to d: the placeholder stays, and a later read or delete looks again.
  if (settled->claim.kind != Claim::Kind::kOurs) {
    base::Logf(
        "[INFO] {}: no new probe like the unconfirmed one among the probes of {}; it stays {}",
        type_name, r.RRSetKey().URI(), kUnconfirmedProbeID);
    return base::Ok();
  }
  // r still carries the placeholder, which cannot address a probe, so the fetch uses a copy of the
  // key with the claimed identifier.
  ksvrsdk::ProbeKey key = r.Key();
  key.ID = settled->claim.ids.front();
  ksvrsdk::Found<ksvrsdk::ProbeInfoDTO> found = client.Probes.Find(key);
  if (!found.outcome.ok()) {
    // The probe can disappear between the survey and this fetch. The placeholder is then kept, and
    // the next read settles it anew.
    if (ksvrsdk::IsNotFound(found.outcome.error())) return base::Ok();
    return found.outcome.error().WithPrefix("not found: ");
  }
  base::Logf("[INFO] {}: the unconfirmed probe was found as {}", type_name, key.ID);
  d.SetPrivate("");
  return populate(found.item, d);
}

// Takes d as const and changes nothing: it only names the probe, and probeDelete puts the name
// into its own record and sends the request.
base::Result<std::string> unconfirmedProbeToDelete(const ksvrsdk::Client& client,
                                                   const probeResource& r,
                                                   const schema::ResourceData& d,
                                                   const std::string& type_name) {
  const UnconfirmedParts parts = unconfirmedProbeParts(client, r);
  auto settled = SettleUnconfirmed(client, d, parts);
  if (!settled.ok() && !ksvrsdk::IsNotFound(settled.error())) {
    return settled.error().WithPrefix("delete failed: ");
  }
  if (settled.ok() && settled->Undecided()) {
    return base::Error("delete failed: " + NotKnownYet(d, parts, *settled));
  }
  // A failure that gets this far can only be the not-found answer, since other errors returned
  // above. It is tested first because settled has no value to look at in that case.
  if (!settled.ok() || settled->claim.kind != Claim::Kind::kOurs) {
    base::Logf("[INFO] {}: {}; nothing to delete", type_name,
               settled.ok() && settled->refused ? "the task of the unconfirmed probe made none"
                                                : "no new probe like the unconfirmed one exists");
    return std::string();
  }
  base::Logf("[INFO] {}: the unconfirmed probe was found as {}", type_name,
             settled->claim.ids.front());
  return settled->claim.ids.front();
}

}  // namespace kestovar
