#include "kestovar/common.h"

#include <fmt/format.h>

#include "base/gofmt.h"
#include "base/log.h"
#include "kestovar/go_format.h"
#include "schema/validators.h"

namespace kestovar {

namespace {

constexpr int64_t kNotFoundCode = 70002;

// The service's "no such record set" answer: an error list whose first entry has code 70002.
bool isNotFound(const base::Error& error) {
  const auto* list = error.As<ksvrsdk::ErrorResponseList>();
  return list != nullptr && !list->Responses.empty() &&
         list->Responses.front().ErrorCode == kNotFoundCode;
}

bool isSuccess(int status_code) { return status_code >= 200 && status_code <= 299; }

// A definite refusal: the service answered the change with an error. After a task the answer
// is the task's result, fetched by a GET: there only a service error of the 4xx kind says that
// the change was refused; a server error or a missing result (70002) may be the fetch's own
// failure. This is the one place that tells a refusal from an unknown outcome.
bool isRefusal(const ksvrsdk::Outcome& outcome, const std::string& method) {
  const base::Error& error = outcome.error();
  const bool service_error = error.As<ksvrsdk::ErrorResponse>() != nullptr ||
                             error.As<ksvrsdk::ErrorResponseList>() != nullptr;
  if (outcome.response == nullptr) return service_error;
  const int status = outcome.response->status_code;
  if (outcome.response->request_method == method) return !isSuccess(status);
  return service_error && status >= 400 && status <= 499 && !isNotFound(error);
}

// Why the outcome of a change is unknown, for its error text.
std::string unknownCause(const ksvrsdk::Outcome& outcome) {
  if (!outcome.ok()) return outcome.error().message();
  return fmt::format("{} {}: the service took the change as task {} and the task did not finish",
                     outcome.response->request_method,
                     ksvrsdk::RedactURL(outcome.response->request_url),
                     base::GoQuote(outcome.response->Header("X-Task-Id")));
}

// After a change that did not go through cleanly the object stays in the state: the host keeps
// it (a new object tainted, to be replaced) and the next apply looks again.
constexpr const char* kKept = "so it is kept in the state for the next apply to check";

// The type's read right after the service applied a change: a record set the service does not
// list then is an error, and the identifier stays.
base::Status readBack(const RecordSetChange& change, const char* what) {
  const std::string id = change.data.Id();
  if (auto read = change.read(change.data, change.meta); !read.ok()) return read;
  if (!change.data.Id().empty()) return base::Ok();
  change.data.SetId(id);
  return base::Error(
      fmt::format("{}: the service {} the record set {} but does not list it right after, {}",
                  change.type_name, what, change.record.RRSetKey().URI(), kKept));
}

// A change whose outcome is unknown: the type's read looks the record set up and writes what the
// service holds; the identifier stays whatever it finds.
base::Status settleUnknown(const RecordSetChange& change, const ksvrsdk::Outcome& outcome) {
  const std::string id = change.data.Id();
  const std::string uri = change.record.RRSetKey().URI();
  base::Logf("[INFO] {}: the outcome of the change is unknown; looking {} up", change.type_name,
             uri);
  std::string found = "the service lists the record set " + uri;
  if (auto read = change.read(change.data, change.meta); !read.ok()) {
    found = fmt::format("looking the record set {} up failed too ({})", uri,
                        read.error().message());
  } else if (change.data.Id().empty()) {
    found = fmt::format("the service does not list the record set {} (yet)", uri);
  }
  change.data.SetId(id);
  return base::Error(fmt::format("{}{}; the outcome is unknown and {}, {}", change.failed,
                                 unknownCause(outcome), found, kKept));
}

void logIgnoredAnswer(const ksvrsdk::Outcome& outcome) {
  if (!outcome.ok()) {
    base::Logf("[DEBUG] the service accepted the change; its answer is ignored: {}",
               outcome.error().message());
  }
}

}  // namespace

ChangeOutcome changeOutcomeOf(const ksvrsdk::Outcome& outcome, const std::string& method) {
  // Do carries a 202 forward only when its task did not complete.
  if (outcome.response != nullptr && outcome.response->status_code == 202) {
    return ChangeOutcome::kUnknown;
  }
  if (outcome.ok() || (outcome.response != nullptr && isSuccess(outcome.response->status_code))) {
    return ChangeOutcome::kApplied;
  }
  return isRefusal(outcome, method) ? ChangeOutcome::kRefused : ChangeOutcome::kUnknown;
}

base::Status checkRecordSetKey(const ksvrsdk::RRSetKey& key) {
  const std::pair<const char*, const std::string*> parts[] = {
      {"zone", &key.Zone}, {"type", &key.Type}, {"name", &key.Name}};
  for (const auto& [attribute, value] : parts) {
    if (std::string problem = schema::PathSegmentProblem(*value); !problem.empty()) {
      return base::Error(fmt::format("{} {} cannot be sent in a request path: {}", attribute,
                                     base::GoQuote(*value), problem));
    }
  }
  return base::Ok();
}

base::Status createRecordSet(const RecordSetChange& change) {
  const ksvrsdk::RRSetKey key = change.record.RRSetKey();
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix(change.failed);
  auto outcome = change.client.RRSets.Create(key, change.record.RRSet());
  const ChangeOutcome result = changeOutcomeOf(outcome, "POST");
  if (result == ChangeOutcome::kRefused) return outcome.error().WithPrefix(change.failed);

  change.data.SetId(change.record.ID());
  base::Logf("[INFO] {}.id: {}", change.type_name, change.data.Id());
  if (result == ChangeOutcome::kUnknown) return settleUnknown(change, outcome);
  logIgnoredAnswer(outcome);
  return readBack(change, "created");
}

base::Status updateRecordSet(const RecordSetChange& change) {
  const ksvrsdk::RRSetKey key = change.record.RRSetKey();
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix(change.failed);
  auto outcome = change.client.RRSets.Update(key, change.record.RRSet());
  const ChangeOutcome result = changeOutcomeOf(outcome, "PUT");
  if (result == ChangeOutcome::kRefused) return outcome.error().WithPrefix(change.failed);
  if (result == ChangeOutcome::kUnknown) return settleUnknown(change, outcome);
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
      if (!isNotFound(outcome.error())) return outcome.error().WithPrefix(change.failed);
      base::Logf("[INFO] {}: the record set {} was already gone", change.type_name, key.URI());
      return base::Ok();
    case ChangeOutcome::kUnknown:
      break;
  }
  base::Logf("[INFO] {}: the outcome of the delete is unknown; looking {} up", change.type_name,
             key.URI());
  auto found = readRecordSet(change.client, key, "");
  if (found.ok() && !found->has_value()) return base::Ok();
  return base::Error(fmt::format(
      "{}{}; the outcome is unknown and {}", change.failed, unknownCause(outcome),
      found.ok() ? "the service still lists the record set " + key.URI()
                 : fmt::format("looking the record set {} up failed too ({})", key.URI(),
                               found.error().message())));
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
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix(error_prefix);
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

base::Result<ksvrsdk::Client*> clientOf(const schema::Meta& meta) {
  auto* client = schema::MetaAs<ksvrsdk::Client>(meta);
  if (client == nullptr) return base::Error("the provider has no configured Kestovar client");
  return client;
}

}  // namespace kestovar
