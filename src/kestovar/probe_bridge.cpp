/*
 * Carries a DNS probe resource through create, read, update and delete, with the parts that differ
 * between probe types supplied by a ProbeKind. Each operation turns the resource data into a
 * probeResource through kind.make, sends its request and then acts on the verdict; applied creates
 * and updates finish with a read that writes the state. The service names new probes itself, so a
 * create lists the record set's probes first and takes the new identifier from the Location
 * header, or else from a comparison with that list. A probe that cannot be identified is held
 * under a placeholder, with the earlier identifiers in the private data, until a read or delete
 * can resolve it.
 */
#include "kestovar/probe_bridge.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "base/gofmt.h"
#include "base/log.h"
#include "kestovar/change_rules.h"
#include "kestovar/common.h"
#include "kestovar/dns_compare.h"
#include "schema/framework/string_hash.h"

namespace kestovar {

namespace {

using schema::ValueType;

// Whether a listed probe is the one `r` describes, as far as the service's answer can tell.
bool looksLike(const ksvrsdk::ProbeInfoDTO& listed, const probeResource& r) {
  // Both lists are sorted as copies, so agents given as b, a match a listing of a, b, and a
  // listing without agents counts as an empty list. The order in `r` stays as it was, because `r`
  // is also what gets sent and logged.
  std::vector<std::string> sent = r.Agents;
  std::vector<std::string> got = listed.Agents.value_or(std::vector<std::string>{});
  std::sort(sent.begin(), sent.end());
  std::sort(got.begin(), got.end());
  // The identifier is tested as well, because a matching probe's identifier becomes the resource's
  // own; a listed probe whose identifier cannot stand in a path is never a match.
  return listed.ProbeType == r.Type && listed.Interval == r.Interval &&
         listed.Threshold == r.Threshold && listed.PoolRecord == r.PoolRecord && sent == got &&
         probeIdentifierProblem(listed.ID).empty();
}

// Every member of the sent details is in the listed ones (the service may add its own); without
// details sent, the service's defaults are whatever they are.
bool sameDetails(const ksvrsdk::ProbeInfoDTO& listed, const probeResource& r) {
  // A record without details matches on the looksLike fields alone, so two probes that differ just
  // in their details both count as like it.
  if (!r.Details) return true;
  // Absent listed details are compared as JSON null. Parsing runs with exceptions off, so
  // malformed text yields a discarded value instead of throwing.
  return holdsMembers(nlohmann::json::parse(listed.Details ? listed.Details->MarshalJSON() : "null",
                                            nullptr, false),
                      nlohmann::json::parse(r.Details->MarshalJSON(), nullptr, false));
}

// The record set's probes as candidates for the one `r` describes.
base::Result<std::vector<Candidate>> probeCandidates(const ksvrsdk::Client& client,
                                                     const probeResource& r) {
  // The error is handed back without a prefix, so that callers can still tell a missing record set
  // from a failed listing with IsNotFound.
  ksvrsdk::Page<ksvrsdk::ProbeInfoDTO> listing = client.Probes.Select(r.RRSetKey(), "");
  if (!listing.outcome.ok()) return listing.outcome.error();
  std::vector<Candidate> candidates;
  for (const auto& p : listing.items) {
    // Probes unlike `r` stay in the list, marked as not matching, because probesBefore needs the
    // identifier of each probe, whatever it holds.
    candidates.push_back({p.ID, looksLike(p, r) && sameDetails(p, r)});
  }
  return candidates;
}

// The identifiers of the record set's probes before a create; none when the record set does
// not exist (the create will be refused).
base::Result<std::vector<std::string>> probesBefore(const ksvrsdk::Client& client,
                                                    const probeResource& r) {
  auto candidates = probeCandidates(client, r);
  if (!candidates.ok()) {
    // An empty list lets the create go ahead, so that the service's own refusal is what gets
    // reported. Any other listing error stops the create before it is sent.
    if (ksvrsdk::IsNotFound(candidates.error())) return std::vector<std::string>{};
    return candidates.error();
  }
  std::vector<std::string> ids;
  for (const auto& c : *candidates) ids.push_back(c.id);
  return ids;
}

// An unconfirmed probe keeps the identifiers seen before its create in its private data, so
// that no later lookup takes a probe that was already there.
constexpr const char* kProbesBefore = "probes_before";

// For two earlier probes p1 and p2 the private data becomes {"probes_before":["p1","p2"]}. With no
// earlier probes the array is empty, which probesBeforeOf keeps apart from having no record at
// all.
void keepProbesBefore(schema::ResourceData& d, const std::vector<std::string>& before) {
  d.SetPrivate(nlohmann::json{{kProbesBefore, before}}.dump());
}

// The identifiers kept by keepProbesBefore; none: unknown (an older state), and then every
// probe listed now counts as seen before.
std::optional<std::vector<std::string>> probesBeforeOf(const schema::ResourceData& d) {
  // Text that is not JSON parses to a discarded value, which is not an object, so it ends as
  // unknown instead of throwing.
  const auto data = nlohmann::json::parse(d.Private(), nullptr, false);
  if (!data.is_object() || !data.contains(kProbesBefore)) return std::nullopt;
  const auto& ids = data[kProbesBefore];
  if (!ids.is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& id : ids) {
    // One entry of the wrong kind makes the whole list unknown. Dropping just that entry would let
    // a probe that was there before pass for a new one.
    if (!id.is_string()) return std::nullopt;
    out.push_back(id.get<std::string>());
  }
  return out;
}

// The claim rule over the record set's probes now, against what was there before the create.
base::Result<Claim> claimProbe(const ksvrsdk::Client& client, const probeResource& r,
                               const std::optional<std::vector<std::string>>& before) {
  auto now = probeCandidates(client, r);
  if (!now.ok()) return now.error();
  // A known list, even an empty one, allows a claim: with p1 before and p1, p2 now, p2 is the new
  // one. Without a list, the identifiers listed now are passed as the earlier ones too, so none of
  // them is new.
  if (before) return claimCreated(*before, *now);
  std::vector<std::string> all;
  for (const auto& c : *now) all.push_back(c.id);
  return claimCreated(all, *now);
}

// "\"a\", \"b\""
std::string quotedList(const std::vector<std::string>& ids) {
  std::vector<std::string> quoted;
  for (const auto& id : ids) quoted.push_back(base::GoQuote(id));
  return fmt::format("{}", fmt::join(quoted, ", "));
}

// Why the "Location" header of a create answer cannot name the new probe.
std::string locationProblem(const std::string& location) {
  if (location.empty()) {
    return "the service's answer has no \"Location\" header naming the new probe";
  }
  // The whole header is tested here, not the segment taken from it, and a reason still results: a
  // header with a slash fails as more than one segment, and one without a slash is itself the
  // identifier that was rejected.
  return fmt::format(
      "the \"Location\" header {} of the service's answer cannot be a probe "
      "identifier: {}",
      base::GoQuote(location), probeIdentifierProblem(location));
}

// Why the probes that may be the one an unconfirmed create made could not be listed.
base::Error unconfirmedListingFailed(const probeResource& r, const base::Error& error,
                                     const std::string& error_prefix) {
  // The original error is wrapped, not replaced, so the cause of the failed listing stays in the
  // text. `error_prefix` tells a failed read from a failed delete.
  return error.WithPrefix(
      error_prefix + "the create of this probe was never confirmed, and listing the probes of " +
      r.RRSetKey().URI() + " to find it failed: ");
}

// The read of a probe held as kUnconfirmedProbeID: the one new probe like it among the record
// set's probes becomes this resource; a record set that is gone clears it; otherwise it stays
// unconfirmed (its create may still be under way at the service) for the delete of its
// replacement to look again.
base::Status readUnconfirmedProbe(const ksvrsdk::Client& client, const probeResource& r,
                                  schema::ResourceData& d, const ProbeKind& kind) {
  // Resolves the placeholder by running the claim again with the list saved at create time, so the
  // result can change from one refresh to the next as the service catches up.
  auto claim = claimProbe(client, r, probesBeforeOf(d));
  if (!claim.ok() && ksvrsdk::IsNotFound(claim.error())) {
    d.SetId("");  // the record set is gone, and its probes with it
    return base::Ok();
  }
  if (!claim.ok()) return unconfirmedListingFailed(r, claim.error(), "not found: ");
  // Finding no probe or several is not an error for a read. The state is left untouched, so the
  // placeholder and the saved list serve the next attempt.
  if (claim->kind != Claim::Kind::kOurs) {
    base::Logf(
        "[INFO] {}: no single new probe like the unconfirmed one among the probes of {}; "
        "it stays {}",
        kind.type_name, r.RRSetKey().URI(), kUnconfirmedProbeID);
    return base::Ok();
  }
  // The key built from `r` still carries the placeholder as its last part, so the claimed
  // identifier has to replace it before the lookup.
  ksvrsdk::ProbeKey key = r.Key();
  key.ID = claim->ids.front();
  ksvrsdk::Found<ksvrsdk::ProbeInfoDTO> found = client.Probes.Find(key);
  if (!found.outcome.ok()) {
    // The probe vanished between the listing and this lookup. The resource stays unconfirmed
    // instead of being cleared, and the next read starts over.
    if (ksvrsdk::IsNotFound(found.outcome.error())) return base::Ok();
    return found.outcome.error().WithPrefix("not found: ");
  }
  base::Logf("[INFO] {}: the unconfirmed probe was found as {}", kind.type_name, key.ID);
  // The saved list has done its work once one probe is claimed. Later reads go by the real
  // identifier and no longer take this path.
  d.SetPrivate("");
  return kind.populate(found.item, d);
}

// The record's identifier as the last segment of the probe's path, or why it cannot be one.
base::Status checkIdentifier(const probeResource& r) {
  // The placeholder would also fail the general test below because of its slash. It is caught
  // first so that the message says what to do: replace the resource.
  if (r.ID == kUnconfirmedProbeID) {
    return base::Error(fmt::format(
        "the probe {} was never confirmed by the service, so it cannot be changed in place; "
        "replace it",
        base::GoQuote(r.ID)));
  }
  const std::string problem = probeIdentifierProblem(r.ID);
  if (problem.empty()) return base::Ok();
  return base::Error(
      fmt::format("the probe identifier {} cannot be used: {}", base::GoQuote(r.ID), problem));
}

// The shared read of `kind`, as the change rules run it.
schema::CrudFunc readOf(const ProbeKind& kind) {
  // The function holds `kind` by reference, so the ProbeKind must outlive each use of the returned
  // function.
  return [&kind](schema::ResourceData& d, const schema::Meta& meta) {
    return probeRead(d, meta, kind);
  };
}

// "the probe zones/zone1./rrsets/A/app/probes/<id>", for the change rules' texts.
std::string probeNamed(const probeResource& r) { return "the probe " + r.Key().URI(); }

// A create that may have made a probe without naming it usably (`cause`). The one new probe
// that holds what was sent is taken, with a warning: the create is done. Otherwise the probe
// is held under kUnconfirmedProbeID, with the probes seen before, for the read and the delete
// to find, and the create fails.
base::Status adoptCreatedProbe(const ksvrsdk::Client& client, const probeResource& r,
                               const std::vector<std::string>& before, const base::Error& cause,
                               schema::ResourceData& d, const schema::Meta& meta,
                               const ProbeKind& kind) {
  // Reached both when the outcome is unknown and when the create was applied but its Location
  // header is unusable. `cause` tells which, and ends up in the warning or in the error.
  auto claim = claimProbe(client, r, before);
  if (claim.ok() && claim->kind == Claim::Kind::kOurs) {
    // The identifier is set before the read back because that read builds its key from the
    // resource data. `r` was made before the create and does not have it, which is why the key
    // below is patched as well.
    d.SetId(claim->ids.front());
    base::Logf("[INFO] {}: the new probe was found as {}", r.RRSetKey().ProbesURI(), d.Id());
    ksvrsdk::ProbeKey key = r.Key();
    key.ID = d.Id();
    warnChangeConfirmed(d, kind.type_name, "create", cause,
                        "the probe " + key.URI() +
                            " was found holding what was sent, and it was not there before the "
                            "create");
    return readBackAfterChange(d, meta, readOf(kind), kind.type_name, "created",
                               "the probe " + key.URI());
  }
  // The error tells apart three cases: the listing failed, several new probes match, or none does.
  // All three end with the placeholder, since in each of them the probe may exist.
  std::string why;
  if (!claim.ok()) {
    why = "; the record set's probes could not be listed to find it: " + claim.error().message();
  } else if (claim->kind == Claim::Kind::kSeveral) {
    why = fmt::format(
        "; {} new probes like it were found among the probes of {} ({}), so none is taken for "
        "it",
        claim->ids.size(), r.RRSetKey().URI(), quotedList(claim->ids));
  } else {
    why = "; no new probe like it was found among the probes of " + r.RRSetKey().URI();
  }
  // The identifier is set although an error is returned. With no identifier nothing would point to
  // a probe that may exist, and a later delete would have nothing to look for.
  d.SetId(kUnconfirmedProbeID);
  keepProbesBefore(d, before);
  base::Logf("[INFO] {}: the new probe is held as {} until a read finds it",
             r.RRSetKey().ProbesURI(), d.Id());
  return base::Error(fmt::format(
      "create failed: {}{}; the probe may exist, so it is kept as {} and looked up again by the "
      "next refresh",
      cause.message(), why, base::GoQuote(kUnconfirmedProbeID)));
}

// An update whose outcome is unknown: the probe holding what was sent confirms it.
base::Status settleUnknownProbeUpdate(const ksvrsdk::Client& client, const probeResource& r,
                                      const base::Error& cause, schema::ResourceData& d,
                                      const schema::Meta& meta, const ProbeKind& kind) {
  // A failed lookup and a probe holding something else both fall through to settleUnknownChange,
  // so success is reported here just when the service is seen to hold the sent values.
  ksvrsdk::Found<ksvrsdk::ProbeInfoDTO> found = client.Probes.Find(r.Key());
  if (found.outcome.ok() && looksLike(found.item, r) && sameDetails(found.item, r)) {
    warnChangeConfirmed(d, kind.type_name, "update", cause,
                        probeNamed(r) + " was found holding what was sent");
    return readBackAfterChange(d, meta, readOf(kind), kind.type_name, "updated", probeNamed(r));
  }
  return settleUnknownChange(d, meta, readOf(kind), kind.type_name, "update failed: ", cause,
                             probeNamed(r));
}

// Create, read, update and delete all report a failed kind.make through this, before they send any
// request.
base::Error configError(const ProbeKind& kind, const base::Error& error) {
  return error.WithPrefix(fmt::format("Could not load {} configuration: ", kind.type_name));
}

}  // namespace

// The slash is essential: probeIdentifierProblem rejects identifiers that contain one, so the
// placeholder cannot be mistaken for a real probe and cannot be imported. Resources in the state
// carry this text, so changing it would leave them unrecognised.
const char kUnconfirmedProbeID[] = "unconfirmed/create";

// The attributes shared by the probe types. Zone and name address the probe and the pool record is
// fixed at creation, so changing any of them replaces the probe; threshold and interval go through
// probeUpdate. The agents, which writeProbeAttributes also writes, are not declared here, so a
// resource type has to declare them itself.
schema::SchemaMap probeAttributes() {
  return {
      {"zone",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The zone of the record set that carries the probe. Changing it replaces "
                       "the probe.",
        .validate = validateKeyPart()}},
      {"name",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The owner name of the `A` record set that carries the probe. Changing it "
                       "replaces the probe.",
        .validate = validateKeyPart()}},
      {"pool_record",
       {.type = ValueType::kString,
        .optional = true,
        .force_new = true,
        .description = "The record of the pool that the probe checks; none: the whole record set. "
                       "Changing it replaces the probe."}},
      {"threshold",
       {.type = ValueType::kInt,
        .required = true,
        .description = "The probe's threshold, as the service counts it."}},
      {"interval",
       {.type = ValueType::kString,
        .optional = true,
        .default_value = "FIVE_MINUTES",
        .description = "How often the probe runs, as the service names it, for example "
                       "`FIVE_MINUTES`."}},
  };
}

// Fills just the shared part: Type, Agents and Details are left for the caller to set, and
// looksLike depends on them. ID is whatever identifier the data holds, which may be the
// kUnconfirmedProbeID placeholder.
probeResource probeResourceOf(const schema::ResourceData& d) {
  probeResource r;
  r.Zone = d.GetString("zone");
  r.Name = d.GetString("name");
  r.ID = d.Id();
  r.Interval = d.GetString("interval");
  r.PoolRecord = d.GetString("pool_record");
  r.Threshold = d.GetInt("threshold");
  return r;
}

// Three results: an error for more than one block, an empty optional for none, and the block's map
// for one. A block with nothing in it still gives a map, which is different from no block at all.
base::Result<std::optional<schema::Datum::Map>> detailsBlockOf(const schema::ResourceData& d,
                                                               const std::string& name) {
  const schema::Datum::List blocks = d.GetList(name);
  if (blocks.size() > 1) {
    return base::Error(fmt::format("{}: only 0 or 1 blocks alowed, got: {}", name, blocks.size()));
  }
  if (blocks.empty()) return std::optional<schema::Datum::Map>();
  return std::optional<schema::Datum::Map>(blocks.front().AsMap());
}

ksvrsdk::ProbeKey probeResource::Key() const { return ksvrsdk::ProbeKey{Zone, Name, ID}; }

// Goes through Key(), so the record set's address is derived in one place from the same zone and
// name as the probe's.
ksvrsdk::RRSetKey probeResource::RRSetKey() const { return Key().RRSetKey(); }

// The body sent by create and update. Null details stay null here; probeUpdate fills them in
// beforehand so that an update does not reset them. The return type needs its namespace because
// inside the class the bare name means this method.
ksvrsdk::ProbeInfoDTO probeResource::ProbeInfoDTO() const {
  ksvrsdk::ProbeInfoDTO p;
  p.ID = ID;
  p.PoolRecord = PoolRecord;
  p.ProbeType = Type;
  p.Interval = Interval;
  p.Agents = Agents;
  p.Threshold = Threshold;
  p.Details = Details;
  return p;
}

// The doubled braces are fmt's escape for one literal brace. Strings appear unquoted, and missing
// details print as <nil>.
std::string probeResource::String() const {
  return fmt::format(
      "{{Name:{} Zone:{} ID:{} Agents:{} Interval:{} PoolRecord:{} Threshold:{} Type:{} "
      "Details:{}}}",
      Name, Zone, ID, base::GoList(Agents), Interval, PoolRecord, Threshold, Type,
      Details ? Details->String() : std::string("<nil>"));
}

// Unlike String(), this quotes the strings, so an empty pool record shows as "" and stray spaces
// become visible in the log.
std::string probeResource::GoString() const {
  return fmt::format(
      "kestovar.probeResource{{Name:{}, Zone:{}, ID:{}, Agents:{}, Interval:{}, PoolRecord:{}, "
      "Threshold:{}, Type:{}, Details:{}}}",
      base::GoQuote(Name), base::GoQuote(Zone), base::GoQuote(ID), base::GoSyntaxList(Agents),
      base::GoQuote(Interval), base::GoQuote(PoolRecord), Threshold, base::GoQuote(Type),
      Details ? Details->GoString() : std::string("<nil>"));
}

// The block's identity is its name alone, which is what hashLimits hashes; the three levels are
// its contents. Adding an attribute here also means extending makeSetFromLimits and limitsOfSet,
// which copy the members by name.
schema::Resource limitBlock() {
  schema::Resource block;
  block.description = "One named limit of the probe with its three levels.";
  block.schema = {
      {"name",
       {.type = ValueType::kString,
        .required = true,
        .description = "The limit's name, for example `lossPercent` or `total`. It identifies "
                       "the block: two blocks with the same name are one limit."}},
      {"warning",
       {.type = ValueType::kInt,
        .required = true,
        .description = "The value from which the service warns."}},
      {"critical",
       {.type = ValueType::kInt,
        .required = true,
        .description = "The value from which the service counts the result as critical."}},
      {"fail",
       {.type = ValueType::kInt,
        .required = true,
        .description = "The value from which the probe fails."}},
  };
  return block;
}

// The limit set is given hashLimits, the same function makeSetFromLimits uses, so limits from the
// configuration and limits from the service are keyed alike.
schema::Resource schemaPingProbe() {
  schema::Resource block;
  block.description = "The details of a ping probe.";
  block.schema = {
      {"packets",
       {.type = ValueType::kInt,
        .optional = true,
        .default_value = 3,
        .description = "How many packets each agent sends; `0` leaves it to the service."}},
      {"packet_size",
       {.type = ValueType::kInt,
        .optional = true,
        .default_value = 56,
        .description = "The size of each packet in bytes."}},
      {"limit",
       {.type = ValueType::kSet,
        .optional = true,
        .description = "The probe's limits, one block per name.",
        .elem = schema::ElemOf(limitBlock()),
        .set = hashLimits}},
  };
  return block;
}

// The import text has three parts. The third has no attribute name because it becomes the
// identifier itself, through parts[2].
schema::ImportForm probeImportForm(const std::string& details_block) {
  return schema::ImportForm{
      .parts = {{"ZONE", "zone"}, {"NAME", "name"}, {"PROBE_ID", ""}},
      .id = [](const std::vector<std::string>& parts) { return parts[2]; },
      .after = [details_block](schema::ResourceData& d, const schema::Meta&) -> base::Status {
        // Refuses identifiers that could not be used in a request path before anything is read,
        // for example one with a slash or a question mark.
        if (auto problem = probeIdentifierProblem(d.Id()); !problem.empty()) {
          return base::Error(fmt::format("the probe identifier {} cannot be imported: {}",
                                         base::GoQuote(d.Id()), problem));
        }
        // One empty block is written so that detailsBlockOf finds a block, as it would for a
        // configuration that manages the details. Without it, the imported probe would look like
        // one whose details are left to the service.
        return d.Set(details_block, schema::Datum::List{schema::Datum::Map{}});
      },
  };
}

// Only the name enters the hash, so a limit whose warning level goes from 5 to 10 keeps its hash.
// A block without a name is hashed as if the name were empty.
int64_t hashLimits(const schema::Datum& element) {
  const auto& m = element.AsMap();
  auto it = m.find("name");
  const std::string name = it == m.end() ? std::string() : it->second.AsString();
  const int64_t hash = schema::HashString(name);
  base::Logf("[INFO] hashLimits(): {} -> {}", name, hash);
  return hash;
}

schema::Set makeSetFromLimits(const ksvrsdk::ProbeLimits& limits) {
  schema::Set set(hashLimits);
  // An answer without limits gives an empty set, the same as an answer with an empty list of them.
  if (!limits) return set;
  for (const auto& [name, limit] : *limits) {
    set.Add(schema::Datum::Map{{"name", name},
                               {"warning", limit.Warning},
                               {"critical", limit.Critical},
                               {"fail", limit.Fail}});
  }
  return set;
}

// The reverse of makeSetFromLimits, with one difference: an empty set gives a map that is present
// but empty, not absent limits.
ksvrsdk::ProbeLimits limitsOfSet(const schema::Set& set) {
  std::map<std::string, ksvrsdk::ProbeDetailsLimitDTO> limits;
  for (const auto& element : set.List()) {
    const auto& m = element.AsMap();
    auto it = m.find("name");
    const std::string name = it == m.end() ? std::string() : it->second.AsString();
    // Assigning by name means that if two elements share a name, the later one in the set's order
    // replaces the earlier one.
    limits[name] = {intOf(m, "warning"), intOf(m, "critical"), intOf(m, "fail")};
  }
  return limits;
}

namespace {

// Splits at slashes and drops empty segments, so leading, trailing and doubled slashes do not
// shift the positions that the caller counts from the end.
std::vector<std::string> segmentsOf(std::string_view path) {
  std::vector<std::string> segments;
  size_t at = 0;
  // For "/a/b", of length 4, `at` takes the values 0, 1 and 3 and yields nothing, "a" and "b"; it
  // then becomes 5 and the loop ends. When no slash is left, the minimum turns npos into the
  // length, so `end + 1` cannot wrap around.
  while (at <= path.size()) {
    const size_t end = std::min(path.find('/', at), path.size());
    if (end > at) segments.emplace_back(path.substr(at, end - at));
    at = end + 1;
  }
  return segments;
}

}  // namespace

// Accepts a bare identifier or a path ending in this record set's probe address. Anything else
// comes back unchanged, and since it then contains a slash, probeIdentifierProblem rejects it and
// probeCreate falls back to looking the probe up.
std::string probeIDFromLocation(const std::string& location, const probeResource& r) {
  if (location.find('/') == std::string::npos) return location;
  std::string_view path = location;
  for (std::string_view scheme : {"HTTP://", "HTTPS://"}) {
    // The scheme is compared in upper case, so its spelling does not matter. The search for the
    // path starts after the scheme, so that the scheme's own slashes are not taken for the start
    // of the path.
    if (UpperASCII(location).starts_with(scheme)) {
      const size_t slash = path.find('/', scheme.size());
      if (slash == std::string_view::npos) return location;
      path = path.substr(slash);
    }
  }
  // With a query or fragment the last segment would not be a plain identifier, so the header is
  // left unparsed.
  if (path.find_first_of("?#") != std::string_view::npos) return location;
  const std::vector<std::string> s = segmentsOf(path);
  // The address needs seven segments: zones, the zone, rrsets, the type, the name, probes and the
  // identifier. This check also keeps the subtractions from `n` below from going under zero.
  if (s.size() < 7) return location;
  const size_t n = s.size();
  // Counting from the end allows any prefix: "/v1/zones/zone1./rrsets/A/app/probes/7" has 8
  // segments, so "zones" is at index 1 and the identifier 7 at index 7. Zone and owner name are
  // normalised on both sides first. An address in another record set is not accepted, since its
  // probe would then be looked up under the wrong key.
  const bool ours = s[n - 7] == "zones" && FoldName(s[n - 6]) == FoldName(r.Zone) &&
                    s[n - 5] == "rrsets" && UpperASCII(s[n - 4]) == "A" &&
                    AbsoluteOwner(s[n - 3], r.Zone) == AbsoluteOwner(r.Name, r.Zone) &&
                    s[n - 2] == "probes";
  return ours ? s[n - 1] : location;
}

// An empty result means that no resource type here manages such a probe; probeRead uses that to
// choose the end of its error message.
std::string probeTypeFor(const ksvrsdk::ProbeType& type) {
  if (type == ksvrsdk::kProbeTypePING) return "kestovar_probe_ping";
  if (type == ksvrsdk::kProbeTypeHTTP) return "kestovar_probe_http";
  return "";
}

// Returns the reason an identifier cannot be the last segment of a request path, or an empty
// string when it can. Callers treat an empty result as success.
std::string probeIdentifierProblem(const std::string& id) {
  if (id.empty()) return "it is empty";
  // As whole path segments these two mean the current and the parent directory, so a request could
  // end up at a different address.
  if (id == "." || id == "..") return fmt::format("{} names no probe", base::GoQuote(id));
  // Each of these characters would end the segment early. They are tried in this order, so "a?b/c"
  // is reported for its slash.
  for (const char c : {'/', '?', '#'}) {
    if (id.find(c) != std::string::npos) {
      return fmt::format("it holds {}, so it is not a single path segment",
                         base::GoQuote(std::string(1, c)));
    }
  }
  return "";
}

// The order matters: list the existing probes, send the create, then settle the identifier. Once
// the request is sent, the earlier list can no longer be obtained, and without it a new probe
// cannot be told from an old one.
base::Status probeCreate(schema::ResourceData& d, const schema::Meta& meta, const ProbeKind& kind) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = kind.make(d);
  if (!r.ok()) return configError(kind, r.error());
  base::Logf("[INFO] {} create: {}, detail: {}", kind.type_name, r->GoString(),
             ksvrsdk::GoStringDetail(r->Details ? r->Details->Detail : ksvrsdk::ProbeDetail()));

  // The probes already there are never taken for the one this create makes.
  auto before = probesBefore(**client, *r);
  // Nothing has been sent yet, so the create can fail here without an identifier and without
  // leaving a probe behind.
  if (!before.ok()) {
    return before.error().WithPrefix("create failed: the probes of " + r->RRSetKey().URI() +
                                     " could not be listed before the create: ");
  }
  auto created = (*client)->Probes.Create(r->RRSetKey(), r->ProbeInfoDTO());
  switch (ksvrsdk::VerdictOf(created)) {
    case ksvrsdk::ChangeVerdict::kRefused:
    case ksvrsdk::ChangeVerdict::kNotFound:
      // A refusal, or a record set that does not exist, means that no probe was made, so no
      // identifier is set.
      return created.error().WithPrefix("create failed: ");
    case ksvrsdk::ChangeVerdict::kUnknown:
      return adoptCreatedProbe(**client, *r, *before, created.error(), d, meta, kind);
    case ksvrsdk::ChangeVerdict::kApplied:
      break;
  }

  // An answer without a response object is treated like one without the header: the empty text is
  // rejected below and the probe is looked up instead.
  const std::string location = created.response ? created.response->Header("Location") : "";
  const std::string id = probeIDFromLocation(location, *r);
  if (!probeIdentifierProblem(id).empty()) {
    return adoptCreatedProbe(**client, *r, *before, base::Error(locationProblem(location)), d, meta,
                             kind);
  }
  // The identifier is recorded before the read back, so that the new probe is already tied to the
  // resource when that read runs.
  d.SetId(id);
  base::Logf("[INFO] {}.id: {}", kind.type_name, d.Id());
  return readBackAfterChange(d, meta, readOf(kind), kind.type_name, "created", probeNamed(*r));
}

// Also used as the read back after creates and updates, through readOf. An empty identifier on
// return means that the probe no longer exists.
base::Status probeRead(schema::ResourceData& d, const schema::Meta& meta, const ProbeKind& kind) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = kind.make(d);
  if (!r.ok()) return configError(kind, r.error());
  base::Logf("[DEBUG] {} read: {}", kind.type_name, r->GoString());
  // This has to come before checkIdentifier, which treats the placeholder as an error.
  if (r->ID == kUnconfirmedProbeID) return readUnconfirmedProbe(**client, *r, d, kind);
  if (auto st = checkIdentifier(*r); !st.ok()) return st.error().WithPrefix("not found: ");

  ksvrsdk::Found<ksvrsdk::ProbeInfoDTO> found = (*client)->Probes.Find(r->Key());
  base::Logf("[DEBUG] {} response: {}", kind.type_name, found.item.GoString());
  if (!found.outcome.ok()) {
    if (ksvrsdk::IsNotFound(found.outcome.error())) {
      // Just the service's not-found answer clears the identifier. Other failures are returned
      // with the identifier kept, so a passing outage does not make the probe look deleted.
      d.SetId("");
      return base::Ok();
    }
    return found.outcome.error().WithPrefix("not found: ");
  }
  // The identifier may belong to a probe of another type, for example an HTTP probe imported as a
  // ping probe. Stopping before populate keeps details of the wrong type out of the state, and the
  // message names the matching resource type if there is one.
  if (found.item.ProbeType != kind.type) {
    return base::Error(
        fmt::format("not found: {} is a probe of type {}, not {} as {} manages{}", probeNamed(*r),
                    base::GoQuote(found.item.ProbeType), base::GoQuote(kind.type), kind.type_name,
                    probeTypeFor(found.item.ProbeType).empty()
                        ? std::string(", and no resource type of this provider manages it")
                        : "; manage it as " + probeTypeFor(found.item.ProbeType)));
  }
  return kind.populate(found.item, d);
}

base::Status probeUpdate(schema::ResourceData& d, const schema::Meta& meta, const ProbeKind& kind) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = kind.make(d);
  if (!r.ok()) return configError(kind, r.error());
  base::Logf("[INFO] {} update: {}", kind.type_name, r->String());
  // Stops an update of an unconfirmed probe before any request, since there is no address to send
  // it to.
  if (auto st = checkIdentifier(*r); !st.ok()) return st.error().WithPrefix("update failed: ");
  // The configuration does not manage the details without a block: send back what the service
  // holds, so that an update of another attribute does not reset them.
  if (!r->Details) {
    ksvrsdk::Found<ksvrsdk::ProbeInfoDTO> current = (*client)->Probes.Find(r->Key());
    // Any failure here, including a missing probe, ends the update before it is sent, because
    // sending it without the details could reset them.
    if (!current.outcome.ok()) {
      return current.outcome.error().WithPrefix(
          "update failed: reading the details that the configuration leaves to the service: ");
    }
    // From here on the record holds the service's own details, so settling an unknown outcome
    // compares against what was really sent.
    r->Details = current.item.Details;
  }

  auto updated = (*client)->Probes.Update(r->Key(), r->ProbeInfoDTO());
  switch (ksvrsdk::VerdictOf(updated)) {
    case ksvrsdk::ChangeVerdict::kRefused:
    case ksvrsdk::ChangeVerdict::kNotFound:
      // A missing probe is an error for an update, while probeDelete counts it as success.
      return updated.error().WithPrefix("update failed: ");
    case ksvrsdk::ChangeVerdict::kUnknown:
      return settleUnknownProbeUpdate(**client, *r, updated.error(), d, meta, kind);
    case ksvrsdk::ChangeVerdict::kApplied:
      break;
  }
  return readBackAfterChange(d, meta, readOf(kind), kind.type_name, "updated", probeNamed(*r));
}

base::Status probeDelete(schema::ResourceData& d, const schema::Meta& meta, const ProbeKind& kind) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = kind.make(d);
  if (!r.ok()) return configError(kind, r.error());
  base::Logf("[INFO] {} delete: {}", kind.type_name, r->String());
  // A probe held under the placeholder is first resolved to a real one. The listing is made
  // afresh, because the probe may have appeared since the last refresh.
  if (r->ID == kUnconfirmedProbeID) {
    auto claim = claimProbe(**client, *r, probesBeforeOf(d));
    if (!claim.ok() && !ksvrsdk::IsNotFound(claim.error())) {
      return unconfirmedListingFailed(*r, claim.error(), "delete failed: ");
    }
    // With several matches, deleting one would be a guess that could remove somebody else's probe,
    // so the choice is handed to the user.
    if (claim.ok() && claim->kind == Claim::Kind::kSeveral) {
      return base::Error(fmt::format(
          "delete failed: the create of this probe was never confirmed, and {} new probes like it "
          "exist among the probes of {} ({}), so which one it made is not known; delete the one "
          "it made at the service, then remove this resource from the state",
          claim->ids.size(), r->RRSetKey().URI(), quotedList(claim->ids)));
    }
    // A claim that failed can only mean a missing record set at this point, since other listing
    // errors have already returned. Its probes went with it, so there is nothing to delete.
    if (!claim.ok() || claim->kind != Claim::Kind::kOurs) {
      base::Logf("[INFO] {}: no new probe like the unconfirmed one exists; nothing to delete",
                 kind.type_name);
      return base::Ok();
    }
    // Only the local record gets the real identifier; the rest of the function then works as for
    // any confirmed probe.
    r->ID = claim->ids.front();
    base::Logf("[INFO] {}: the unconfirmed probe was found as {}", kind.type_name, r->ID);
  }
  if (auto st = checkIdentifier(*r); !st.ok()) return st.error().WithPrefix("delete failed: ");

  auto deleted = (*client)->Probes.Delete(r->Key());
  switch (ksvrsdk::VerdictOf(deleted)) {
    case ksvrsdk::ChangeVerdict::kApplied:
      return base::Ok();
    case ksvrsdk::ChangeVerdict::kNotFound:
      base::Logf("[INFO] {}: {} was already gone", kind.type_name, probeNamed(*r));
      return base::Ok();
    case ksvrsdk::ChangeVerdict::kRefused:
      return deleted.error().WithPrefix("delete failed: ");
    case ksvrsdk::ChangeVerdict::kUnknown:
      break;
  }
  base::Logf("[INFO] {}: the outcome of the delete is unknown; looking {} up", kind.type_name,
             probeNamed(*r));
  ksvrsdk::Found<ksvrsdk::ProbeInfoDTO> found = (*client)->Probes.Find(r->Key());
  // Turns the lookup into three answers for settleUnknownDelete: still there, gone, or not known
  // because the lookup failed too. Keeping the third apart stops a failed lookup from passing for
  // a finished delete.
  const base::Result<bool> still_there = found.outcome.ok() ? base::Result<bool>(true)
                                         : ksvrsdk::IsNotFound(found.outcome.error())
                                             ? base::Result<bool>(false)
                                             : base::Result<bool>(found.outcome.error());
  return settleUnknownDelete(d, kind.type_name, "delete failed: ", deleted.error(), probeNamed(*r),
                             still_there);
}

// Writes the attributes common to the probe types; the caller supplies the agents already
// converted. Zone and name are not written, as they come from the configuration or the import and
// not from the answer.
base::Status writeProbeAttributes(const ksvrsdk::ProbeInfoDTO& p, schema::ResourceData& d,
                                  const schema::Datum& agents) {
  // Checked before anything is written, so an answer with an unusable identifier changes neither
  // the identifier nor the attributes.
  if (const std::string problem = probeIdentifierProblem(p.ID); !problem.empty()) {
    return base::Error(fmt::format(
        "the service's answer for probe {} has no usable \"id\" ({}: {}); the identifier is kept",
        base::GoQuote(d.Id()), base::GoQuote(p.ID), problem));
  }
  // This is also the step that replaces the placeholder once an unconfirmed probe has been found.
  d.SetId(p.ID);
  return d.SetAll({{"pool_record", p.PoolRecord},
                   {"interval", p.Interval},
                   {"agents", agents},
                   {"threshold", p.Threshold}});
}

// The pointer refers to details held by `p` and is not owned by the caller, so `p` has to stay
// alive while it is used.
base::Result<const ksvrsdk::ProbeDetailsDTO*> detailsOf(const ksvrsdk::ProbeInfoDTO& p) {
  if (!p.Details) {
    return base::Error(fmt::format(
        "ProbeInfo.details missing: the service's answer for probe {} carries no details",
        base::GoQuote(p.ID)));
  }
  return p.Details.get();
}

// The raw details are added to the message, so that the content that failed to decode can be seen
// in the error itself.
base::Error undecodableDetails(const base::Error& error, const ksvrsdk::ProbeDetailsDTO& details) {
  return base::Error(fmt::format("ProbeInfo.details could not be unmarshalled: {}, Details: {}",
                                 error.message(), details.GoString()));
}

// Prints a block in Go's syntax for logs: a block with packets set to 3 gives map[string]interface
// {}{"packets":3}. String values are quoted, and other kinds use their own text form.
std::string goSyntaxBlock(const schema::Datum::Map& block) {
  std::string out = "map[string]interface {}{";
  bool first = true;
  for (const auto& [name, value] : block) {
    out += (first ? "" : ", ") + base::GoQuote(name) + ":";
    out += value.kind() == schema::Datum::Kind::kString ? base::GoQuote(value.AsString())
                                                        : value.ToString();
    first = false;
  }
  return out + "}";
}

}  // namespace kestovar
