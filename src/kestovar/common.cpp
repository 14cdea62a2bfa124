/*
 * Sends creates, updates and deletes of record sets, sorts the answer into applied, refused or
 * unknown, and decides from that what the resource's state keeps. The three change functions check
 * the key, send one request, classify it with changeOutcomeOf and then return, read the object
 * back or look it up. The read operation passed in writes the resource data and may clear its
 * identifier, so the helpers around it save the identifier first. The rest converts between schema
 * values and record sets, prints them and checks key parts.
 */
#include "kestovar/common.h"

#include <fmt/format.h>

#include "base/gofmt.h"
#include "base/log.h"
#include "kestovar/go_format.h"

namespace kestovar {

namespace {

constexpr int64_t kNotFoundCode = 70002;

}  // namespace

bool isNotFound(const base::Error& error) {
  // Only the first entry decides: a list with the code in its second entry is not "not found". The
  // null and empty tests have to come before front().
  const auto* list = error.As<ksvrsdk::ErrorResponseList>();
  return list != nullptr && !list->Responses.empty() &&
         list->Responses.front().ErrorCode == kNotFoundCode;
}

namespace {

bool isSuccess(int status_code) { return status_code >= 200 && status_code <= 299; }

// A definite refusal: the service answered the change with an error, or the request never left
// the client. A task in "ERROR" refuses without an answer of its own; it is looked up all the
// same, as a task that failed part-way may leave a record set. After a task the answer is the
// task's result, fetched by a GET, and a result that is "not found" says the result is gone,
// not that the change was refused. This is the one place that tells a refusal from an unknown
// outcome.
bool isRefusal(const ksvrsdk::Outcome& outcome, const std::string& method) {
  switch (ksvrsdk::DeliveryOf(outcome.error())) {
    case ksvrsdk::Delivery::kNotSent:
      return true;
    case ksvrsdk::Delivery::kUnknown:
      return false;
    case ksvrsdk::Delivery::kRefused:
      break;
  }
  // Without an answer nothing shows that the change itself was refused, so the outcome counts as
  // unknown.
  if (outcome.response == nullptr) return false;
  // A DELETE answered directly with "not found" matches the method and is a refusal, which
  // deleteRecordSet then takes as already gone. The same error from the GET of a task's result
  // fails both tests and is unknown. Any other error from that GET is still a refusal.
  return outcome.response->request_method == method || !isNotFound(outcome.error());
}

// After a change that did not go through cleanly the object stays in the state: the host keeps
// it (a new object tainted, to be replaced) and the next apply looks again.
constexpr const char* kKept = "so it is kept in the state for the next apply to check";

base::Status readBack(const RecordSetChange& change, const char* what) {
  return readBackAfterChange(change.data, change.meta, change.read, change.type_name, what,
                             "the record set " + change.record.RRSetKey().URI());
}

base::Status settleUnknown(const RecordSetChange& change, const base::Error& cause) {
  return settleUnknownChange(change.data, change.meta, change.read, change.type_name, change.failed,
                             cause, "the record set " + change.record.RRSetKey().URI());
}

void logIgnoredAnswer(const ksvrsdk::Outcome& outcome) {
  // Called only once the change counts as applied, so an error left in the outcome is logged and
  // dropped; returning it would fail an apply that went through.
  if (!outcome.ok()) {
    base::Logf("[DEBUG] the service accepted the change; its answer is ignored: {}",
               outcome.error().message());
  }
}

}  // namespace

ChangeOutcome changeOutcomeOf(const ksvrsdk::Outcome& outcome, const std::string& method) {
  // Do hands back a 202 answer only when its task did not finish.
  if (outcome.response != nullptr && outcome.response->status_code == 202) {
    // Tested before the success range, because 202 lies within 200 to 299 and would otherwise
    // count as applied.
    return ChangeOutcome::kUnknown;
  }
  // Either sign is enough: an outcome that holds an error but carries a response with status 200
  // is still applied.
  if (outcome.ok() || (outcome.response != nullptr && isSuccess(outcome.response->status_code))) {
    return ChangeOutcome::kApplied;
  }
  return isRefusal(outcome, method) ? ChangeOutcome::kRefused : ChangeOutcome::kUnknown;
}

base::Status readBackAfterChange(schema::ResourceData& data, const schema::Meta& meta,
                                 const schema::CrudFunc& read, const std::string& type_name,
                                 const std::string& what, const std::string& object) {
  // Has to be a copy taken before the read, since the read may clear the identifier inside data.
  const std::string id = data.Id();
  // A failed read goes back with its own error; the text below is only for a read that succeeded
  // and found nothing.
  if (auto st = read(data, meta); !st.ok()) return st;
  if (!data.Id().empty()) return base::Ok();
  data.SetId(id);
  return base::Error(fmt::format("{}: the service {} {} but does not list it right after, {}",
                                 type_name, what, object, kKept));
}

base::Status settleUnknownChange(schema::ResourceData& data, const schema::Meta& meta,
                                 const schema::CrudFunc& read, const std::string& type_name,
                                 const std::string& failed, const base::Error& cause,
                                 const std::string& object) {
  const std::string id = data.Id();
  base::Logf("[INFO] {}: the outcome of the change is unknown; looking {} up", type_name, object);
  // Assumes the object was found; the two branches below overwrite this when the read fails or
  // clears the identifier.
  std::string found = "the service lists " + object;
  if (auto st = read(data, meta); !st.ok()) {
    found = fmt::format("looking {} up failed too ({})", object, st.error().message());
  } else if (data.Id().empty()) {
    found = fmt::format("the service does not list {} (yet)", object);
  }
  // Runs after all three results of the lookup, so the identifier is the one from before the read
  // in each of them.
  data.SetId(id);
  // An error even when the object was found: after an update, for example, a listed record set may
  // still be the old one, so finding it does not prove that the change took effect.
  return base::Error(fmt::format("{}{}; the outcome is unknown and {}, {}", failed, cause.message(),
                                 found, kKept));
}

base::Status checkKeyPart(std::string_view attribute, std::string_view value) {
  // An empty part would leave a gap in the request path, which could then address something other
  // than one record set. The test comes first so that an empty value gets this message.
  if (value.empty()) {
    return base::Error(
        fmt::format("invalid {} \"\": a request path part may not be empty", attribute));
  }
  return ksvrsdk::ValidatePathPart(attribute, value);
}

schema::SchemaMap poolAttributes() {
  using schema::ValueType;
  // Zone and name are parts of the record set's key, so another value means another object and
  // forces a replacement. The ttl has no force_new and can change in place.
  return {
      {"zone",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The zone that holds the pool, for example `example.com.`. Changing it "
                       "replaces the pool.",
        .validate = validateKeyPart()}},
      {"name",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The owner name of the pool's record set, relative to the zone or fully "
                       "qualified. Changing it replaces the pool.",
        .validate = validateKeyPart()}},
      {"ttl",
       {.type = ValueType::kInt,
        .optional = true,
        .default_value = 3600,
        .description = "The time to live of the record set in seconds."}},
      {"hostname",
       {.type = ValueType::kString,
        .computed = true,
        .description = "The fully qualified name of the pool's record set."}},
  };
}

schema::ValidateFunc validateKeyPart() {
  return [](const schema::Datum& v, const std::string& key) {
    // The kind is tested before AsString reads the value as text. A refusal puts its message in
    // the second member of Validation; an accepted value returns an empty one.
    if (v.kind() != schema::Datum::Kind::kString) {
      return schema::Validation{{}, {fmt::format("expected type of {} to be string", key)}};
    }
    if (auto st = checkKeyPart(key, v.AsString()); !st.ok()) {
      return schema::Validation{{}, {st.error().message()}};
    }
    return schema::Validation{};
  };
}

base::Status checkRecordSetKey(const ksvrsdk::RRSetKey& key) {
  // Checks in the order zone, type, name and stops at the first bad part: with both zone and name
  // empty, the error names only the zone.
  for (const auto& [attribute, value] :
       {std::pair<const char*, const std::string&>{"zone", key.Zone},
        {"type", key.Type},
        {"name", key.Name}}) {
    if (auto st = checkKeyPart(attribute, value); !st.ok()) return st;
  }
  return base::Ok();
}

base::Status createRecordSet(const RecordSetChange& change) {
  const ksvrsdk::RRSetKey key = change.record.RRSetKey();
  // A bad key returns before any request, and on a create before an identifier is set, so nothing
  // is left in the state.
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix(change.failed);
  auto outcome = change.client.RRSets.Create(key, change.record.RRSet());
  const ChangeOutcome result = changeOutcomeOf(outcome, "POST");
  if (result == ChangeOutcome::kRefused) return outcome.error().WithPrefix(change.failed);

  // Has to follow the refusal test, so that a refused create leaves no identifier, and to precede
  // settleUnknown and readBack, which save the identifier found in data and put it back when the
  // read clears it.
  change.data.SetId(change.record.ID());
  base::Logf("[INFO] {}.id: {}", change.type_name, change.data.Id());
  if (result == ChangeOutcome::kUnknown) return settleUnknown(change, outcome.error());
  logIgnoredAnswer(outcome);
  return readBack(change, "created");
}

// Works like createRecordSet but sets no identifier: the object already has one, and the helpers
// keep that one. A refusal returns before the read, so the attributes in data are not rewritten
// here.
base::Status updateRecordSet(const RecordSetChange& change) {
  const ksvrsdk::RRSetKey key = change.record.RRSetKey();
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix(change.failed);
  auto outcome = change.client.RRSets.Update(key, change.record.RRSet());
  const ChangeOutcome result = changeOutcomeOf(outcome, "PUT");
  if (result == ChangeOutcome::kRefused) return outcome.error().WithPrefix(change.failed);
  if (result == ChangeOutcome::kUnknown) return settleUnknown(change, outcome.error());
  logIgnoredAnswer(outcome);
  return readBack(change, "updated");
}

base::Status deleteRecordSet(const RecordSetChange& change) {
  const ksvrsdk::RRSetKey key = change.record.RRSetKey();
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix(change.failed);
  auto outcome = change.client.RRSets.Delete(key);
  switch (changeOutcomeOf(outcome, "DELETE")) {
    case ChangeOutcome::kApplied:
      return base::Ok();
    case ChangeOutcome::kRefused:
      // "Not found" as the direct answer to the DELETE means the wanted state is already reached,
      // so it counts as success; any other refusal is an error.
      if (!isNotFound(outcome.error())) return outcome.error().WithPrefix(change.failed);
      base::Logf("[INFO] {}: the record set {} was already gone", change.type_name, key.URI());
      return base::Ok();
    case ChangeOutcome::kUnknown:
      break;
  }
  base::Logf("[INFO] {}: the outcome of the delete is unknown; looking {} up", change.type_name,
             key.URI());
  // Leaves from_snapshot at false, because a snapshot taken before the delete could still list the
  // record set. The prefix is empty since the error below already starts with change.failed.
  auto found = readRecordSet(change.client, key, "");
  // Only the service's "not found" proves the delete. An answer without any record set comes back
  // from readRecordSet as an error, so it ends in the failure below.
  if (found.ok() && !found->has_value()) return base::Ok();
  return base::Error(
      fmt::format("{}{}; the outcome is unknown and {}", change.failed, outcome.error().message(),
                  found.ok() ? "the service still lists the record set " + key.URI()
                             : fmt::format("looking the record set {} up failed too ({})",
                                           key.URI(), found.error().message())));
}

ksvrsdk::RRSetKey rRSetResource::RRSetKey() const {
  return ksvrsdk::RRSetKey{Zone, RRType, OwnerName};
}

ksvrsdk::RRSet rRSetResource::RRSet() const {
  // The zone is not copied, as the record set has no field for it here; it travels in the key that
  // RRSetKey builds.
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
  // An absent RData prints like an empty list and a profile that is not an object prints as
  // "map[]". Doubled braces are fmt's escape for literal ones.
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
    // A block without a host adds an empty string instead of being skipped, so hosts[i] belongs to
    // blocks[i].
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
                                                          const std::string& error_prefix,
                                                          bool from_snapshot) {
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix(error_prefix);
  auto listing = from_snapshot ? client.RRSets.SelectForRead(key) : client.RRSets.Select(key);
  if (!listing.status.ok()) {
    // The one path to nullopt, which callers take as proof that the record set is gone.
    if (isNotFound(listing.status.error())) return std::optional<ksvrsdk::RRSet>();
    return listing.status.error().WithPrefix(error_prefix);
  }
  // An empty listing without an error is no such proof, so it is an error; returning nullopt here
  // would let deleteRecordSet report success.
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
  // Turns a null client into an error, so callers may dereference the value once the result is ok.
  if (client == nullptr) return base::Error("the provider has no configured Kestovar client");
  return client;
}

}  // namespace kestovar
