/*
 * Each planned record set is compared with the plans kept so far, then with the live zone, and is
 * then kept itself. Plan drives this under one mutex: it first filters out the second half of a
 * replacement, then runs checkConfigured and, where a zone is given, checkLive. Two indexes over
 * the same entries, by owner name and by target name, let a pair be found whichever side arrives
 * first. Warnings about targets and live neighbours pass through reportedBefore, which keeps them
 * to one per pair, while Delete feeds the set of record sets that the live checks skip.
 */
#include "kestovar/checks/cross_checks.h"

#include <fmt/format.h>

namespace kestovar {

namespace {

constexpr const char* kCname = "CNAME";
constexpr const char* kCnameRule =
    "a name with a CNAME holds no other data (RFC 1034 section 3.6.2)";
constexpr const char* kTargetRule =
    "MX, SRV and NS records must name a host by its own name, not by an alias (RFC 2181 section "
    "10.3, RFC 2782), and mail servers and resolvers may not follow it. Name the target the CNAME "
    "leads to instead";

// Whether record sets of these types may not share one name: one is a CNAME, the other holds
// data that is not DNSSEC's own (RRSIG and NSEC stand beside a CNAME, RFC 4035).
bool cnameClash(const std::string& a, const std::string& b) {
  auto beside_allowed = [](const std::string& type) { return type == "RRSIG" || type == "NSEC"; };
  // Equal types are no clash but a duplicate, which checkConfigured reports by itself; two CNAMEs
  // at one name thus give one error, not two.
  if (a == b) return false;
  if (a == kCname) return !beside_allowed(b);
  if (b == kCname) return !beside_allowed(a);
  return false;
}

std::string liveName(const LiveRecordSet& live) {
  return fmt::format("the record set {}. ({}) that the zone holds now", live.owner, live.rrtype);
}

schema::Diagnostic duplicateError(const PlannedRecordSet& first, const PlannedRecordSet& second) {
  return schema::ErrorDiagnostic(
      fmt::format("Two resources for the record set {} ({})", second.Hostname(), second.rrtype),
      fmt::format("{} and {} are the same record set of zone {}.: whichever is applied last "
                  "overwrites the other, and destroying one deletes the other's records. Keep "
                  "one of them.",
                  first.Describe(), second.Describe(), second.zone_key));
}

// `cname` and `other` at one name, in the configuration.
schema::Diagnostic besideError(const PlannedRecordSet& cname, const PlannedRecordSet& other) {
  return schema::ErrorDiagnostic(
      fmt::format("A CNAME beside other data at {}", cname.Hostname()),
      fmt::format("{} makes {} an alias, and {} puts {} records at the same name; {}. Keep the "
                  "CNAME or the other records, or move one of them to another name.",
                  cname.Describe(), cname.Hostname(), other.Describe(), other.rrtype, kCnameRule));
}

schema::Diagnostic besideLiveWarning(const PlannedRecordSet& planned, const LiveRecordSet& live) {
  // The plan may be either side of the clash: if it is not the CNAME, then cnameClash has
  // established that the live record set is, so the second wording can call that one the alias.
  const std::string what = planned.rrtype == kCname
                               ? fmt::format("{} makes {} an alias beside {}", planned.Describe(),
                                             planned.Hostname(), liveName(live))
                               : fmt::format("{} puts {} records beside {}, an alias",
                                             planned.Describe(), planned.rrtype, liveName(live));
  return schema::WarningDiagnostic(
      fmt::format("A CNAME beside other data at {}", planned.Hostname()),
      fmt::format("{}; {}. Unless this run deletes that record set, the zone will hold both.", what,
                  kCnameRule));
}

schema::Diagnostic apexError(const PlannedRecordSet& cname) {
  return schema::ErrorDiagnostic(
      fmt::format("A CNAME at the apex of zone {}", cname.Hostname()),
      fmt::format("{} would make the zone's apex an alias; the apex holds the zone's SOA and NS "
                  "records, and {}. Use A or AAAA records, or a pool, at the apex.",
                  cname.Describe(), kCnameRule));
}

// `pointer` (an MX, SRV or NS) names `target`, which `alias` makes a CNAME.
schema::Diagnostic targetWarning(const std::string& pointer_type, const std::string& pointer,
                                 const std::string& target, const std::string& alias) {
  return schema::WarningDiagnostic(
      fmt::format("The {} target {}. is a CNAME", pointer_type, target),
      fmt::format("{} names {}., which {} makes an alias; {}.", pointer, target, alias,
                  kTargetRule));
}

}  // namespace

schema::Diagnostics CrossChecks::Plan(const PlannedRecordSet& planned, const schema::Value& config,
                                      bool had_prior, const LiveZone* live) {
  // Checking and keeping happen under one lock. Were it released in between, two concurrent plans
  // of a clashing pair could each miss the other and neither would report.
  std::lock_guard<std::mutex> lock(mutex_);
  schema::Diagnostics out;
  // The second plan of a replacement is not kept either: the entry of its first plan already
  // stands for the record set in both indexes.
  if (firstPlanOf(planned, config, had_prior) != nullptr) return out;
  auto entry = std::make_unique<Entry>(Entry{planned, config, had_prior, false});
  // The checks run before the entry is indexed; otherwise the record set would find itself under
  // its owner name and be reported as its own duplicate.
  checkConfigured(*entry, out);
  if (live != nullptr && NeedsLiveZone(planned) && live->zone_key == planned.zone_key) {
    checkLive(*entry, *live, out);
  }
  // The indexes hold plain pointers into entries owned by entries_. They stay valid as that vector
  // grows, because each entry has its own heap allocation and none is ever removed.
  by_owner_[planned.owner].push_back(entry.get());
  for (const auto& target : planned.targets) by_target_[target].push_back(entry.get());
  entries_.push_back(std::move(entry));
  return out;
}

bool CrossChecks::NeedsLiveZone(const PlannedRecordSet& planned) {
  return planned.rrtype == kCname || !planned.targets.empty();
}

void CrossChecks::Delete(const PlannedRecordSet& deleted) {
  std::lock_guard<std::mutex> lock(mutex_);
  deleted_.insert(deleted.KeyText());
}

CrossChecks::Entry* CrossChecks::firstPlanOf(const PlannedRecordSet& planned,
                                             const schema::Value& config, bool had_prior) {
  // Only a plan without a prior can be a second plan; one with a prior is always checked and kept.
  if (had_prior) return nullptr;
  auto found = by_owner_.find(planned.owner);
  if (found == by_owner_.end()) return nullptr;
  for (Entry* e : found->second) {
    // An entry can be paired once. If two plans without a prior both match one earlier plan, the
    // first is taken as its replacement and the second goes on to the checks, where it counts as a
    // duplicate.
    if (e->had_prior && !e->paired && e->record_set.type_name == planned.type_name &&
        e->record_set.SameKey(planned) && e->config == config) {
      e->paired = true;
      return e;
    }
  }
  return nullptr;
}

void CrossChecks::checkConfigured(const Entry& entry, schema::Diagnostics& out) {
  const PlannedRecordSet& planned = entry.record_set;
  if (planned.rrtype == kCname && planned.owner == planned.zone_key) {
    out.push_back(apexError(planned));
  }
  bool duplicate = false;
  if (auto at = by_owner_.find(planned.owner); at != by_owner_.end()) {
    for (const Entry* other : at->second) {
      const PlannedRecordSet& o = other->record_set;
      // Findings at one name need the same zone, since equal owner names in two zones are separate
      // record sets. The target checks further down make no such test, so an MX in one zone is
      // matched with a CNAME planned in another.
      if (o.zone_key != planned.zone_key) continue;
      // Only the first duplicate is reported, even if several earlier plans hold the same key;
      // later ones fall to cnameClash, which is false for equal types.
      if (o.rrtype == planned.rrtype && !duplicate) {
        duplicate = true;
        out.push_back(duplicateError(o, planned));
      } else if (cnameClash(o.rrtype, planned.rrtype)) {
        out.push_back(planned.rrtype == kCname ? besideError(planned, o) : besideError(o, planned));
      }
    }
  }
  for (const auto& target : planned.targets) {
    auto at = by_owner_.find(target);
    if (at == by_owner_.end()) continue;
    for (const Entry* alias : at->second) {
      if (alias->record_set.rrtype != kCname) continue;
      if (reportedBefore(planned.KeyText(), alias->record_set.KeyText())) continue;
      out.push_back(
          targetWarning(planned.rrtype, planned.Describe(), target, alias->record_set.Describe()));
    }
  }
  if (planned.rrtype != kCname) return;
  // The reverse direction: the CNAME came after the record sets that point at its name. An entry
  // is indexed once per target, so one that names the same host twice appears twice here, and
  // reportedBefore drops the repeat.
  if (auto pointers = by_target_.find(planned.owner); pointers != by_target_.end()) {
    for (const Entry* pointer : pointers->second) {
      if (reportedBefore(pointer->record_set.KeyText(), planned.KeyText())) continue;
      out.push_back(targetWarning(pointer->record_set.rrtype, pointer->record_set.Describe(),
                                  planned.owner, planned.Describe()));
    }
  }
}

void CrossChecks::checkLive(const Entry& entry, const LiveZone& live, schema::Diagnostics& out) {
  const PlannedRecordSet& planned = entry.record_set;
  // Visits the live record sets that an index lists under a name, passing each one's key in the
  // same form as PlannedRecordSet::KeyText so that live and planned sides can be paired in
  // reported_. Those planned or deleted in this process are skipped: for a planned one, the plan
  // and not the listed data counts, and checkConfigured has already compared it.
  auto each_at = [&](const std::map<std::string, std::vector<size_t>>& index,
                     const std::string& name, auto&& visit) {
    auto at = index.find(name);
    if (at == index.end()) return;
    for (size_t i : at->second) {
      const LiveRecordSet& r = live.record_sets[i];
      if (plannedOrDeleted(live.zone_key, r)) continue;
      visit(r, RecordSetKeyText(live.zone_key, r.owner, r.rrtype));
    }
  };
  each_at(live.by_owner, planned.owner, [&](const LiveRecordSet& r, const std::string& key) {
    // The clash test must come first: reportedBefore records the pair as it asks, so asking about
    // a harmless pair would mark it as reported.
    if (cnameClash(r.rrtype, planned.rrtype) && !reportedBefore(key, planned.KeyText())) {
      out.push_back(besideLiveWarning(planned, r));
    }
  });
  for (const auto& target : planned.targets) {
    each_at(live.by_owner, target, [&](const LiveRecordSet& r, const std::string& key) {
      if (r.rrtype != kCname || reportedBefore(planned.KeyText(), key)) return;
      out.push_back(targetWarning(planned.rrtype, planned.Describe(), target, liveName(r)));
    });
  }
  if (planned.rrtype != kCname) return;
  each_at(live.by_target, planned.owner, [&](const LiveRecordSet& r, const std::string& key) {
    if (reportedBefore(key, planned.KeyText())) return;
    out.push_back(targetWarning(r.rrtype, liveName(r), planned.owner, planned.Describe()));
  });
}

bool CrossChecks::reportedBefore(const std::string& a, const std::string& b) {
  // The smaller key goes first, so both orders give one entry. For "example.com example.com MX"
  // and "example.com mail.example.com CNAME" the MX key sorts first, and the text is the same
  // whichever is passed as `a`. A failed insert means the pair was there already.
  return !reported_.insert(a < b ? a + "|" + b : b + "|" + a).second;
}

bool CrossChecks::plannedOrDeleted(const std::string& zone_key, const LiveRecordSet& live) const {
  if (deleted_.contains(RecordSetKeyText(zone_key, live.owner, live.rrtype))) return true;
  auto at = by_owner_.find(live.owner);
  if (at == by_owner_.end()) return false;
  // Matches on zone, owner and type, so a live A record set is still compared when only an AAAA is
  // planned at its name.
  for (const Entry* e : at->second) {
    if (e->record_set.zone_key == zone_key && e->record_set.rrtype == live.rrtype) return true;
  }
  return false;
}

}  // namespace kestovar
