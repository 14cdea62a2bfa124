/*
 * Sends a record set's create, update or delete once and turns the verdict into a status, an
 * identifier and warnings. A refusal ends the operation with the service's error, and an applied
 * create or update goes on to the type's read. An unknown outcome goes to a settle function, which
 * looks the record set up and compares it with what was sent instead of sending again. The
 * identifier in the resource data is the state they share: setting it before returning an error is
 * what keeps the object, so the order of SetId, read and return matters.
 */
#include "kestovar/change_rules.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/gofmt.h"
#include "base/log.h"

namespace kestovar {

namespace {

using ksvrsdk::ChangeVerdict;

std::string recordSetNamed(const RecordSetChange& change) {
  return "the record set " + change.record.RRSetKey().URI();
}

base::Status readBack(const RecordSetChange& change, const char* what) {
  return readBackAfterChange(change.data, change.meta, change.read, change.type_name, what,
                             recordSetNamed(change));
}

// An applied verdict can come with an outcome that is not ok. The change has been made by then, so
// the error is only logged and the read-back decides what is reported.
void logIgnoredAnswer(const ksvrsdk::Outcome& outcome) {
  if (!outcome.ok()) {
    base::Logf("[DEBUG] the service accepted the change; its answer is ignored: {}",
               outcome.error().message());
  }
}

// The records of `rrset` in sorted order; TXT texts as the type's read takes them, without the
// quotes the service may add.
std::vector<std::string> sortedRecords(const ksvrsdk::RRSet& rrset, const std::string& type) {
  // A record set without RData counts as one with an empty list, so the two compare equal.
  std::vector<std::string> records = rrset.RData.value_or(std::vector<std::string>{});
  if (type == "TXT") {
    for (auto& record : records) {
      // A text that does not decode stays as it is and is compared in its raw form.
      if (auto text = decodeTXTEntry(record); text.ok()) record = *text;
    }
  }
  // Sorting drops the order but not the duplicates: b, a equals a, b, while a, a, b does not.
  std::sort(records.begin(), records.end());
  return records;
}

// The create's outcome is unknown: decide from what the key held before and holds now.
base::Status settleUnknownCreate(const RecordSetChange& change, bool existed_before,
                                 const base::Error& cause) {
  const std::string object = recordSetNamed(change);
  const std::string failed = change.failed + cause.message() + "; the outcome is unknown";
  // This comes before any lookup: a record set that was there before could match what was sent
  // without this create having made it. No identifier is set, so the error leaves nothing in the
  // state.
  if (existed_before) {
    return base::Error(fmt::format(
        "{}, and {} already existed before this create, so it is not taken for this resource "
        "and is left as it is; import it if it belongs to this configuration",
        failed, object));
  }
  base::Logf("[INFO] {}: the outcome of the create is unknown; looking {} up", change.type_name,
             object);
  const ksvrsdk::RRSetKey key = change.record.RRSetKey();
  auto found = readRecordSet(change.client, key, "");
  if (!found.ok()) {
    // Nothing is known about the record set here, so the identifier is set along with the error;
    // without it the host would forget an object the create may have made.
    change.data.SetId(change.record.ID());
    return base::Error(fmt::format("{} and looking {} up failed too ({}), {}", failed, object,
                                   found.error().message(), kKeptForNextApply));
  }
  // One key names one record set, so there is at most one candidate, and the kSeveral case below
  // is handled like kOther.
  std::vector<Candidate> now;
  if (found->has_value()) {
    now.push_back({key.URI(), holdsWhatWasSent(**found, change.record.RRSet())});
  }
  // The empty first argument is correct only because the existed_before case has returned above.
  // What is left to decide is whether the found record set holds what was sent.
  const Claim claim = claimCreated({}, now);
  switch (claim.kind) {
    case Claim::Kind::kOurs:
      // The identifier must be set before readBack, which saves it on entry and puts it back when
      // the read finds nothing.
      change.data.SetId(change.record.ID());
      warnChangeConfirmed(change.data, change.type_name, "create", cause,
                          object +
                              " was found holding what was sent, and it was not there "
                              "before the create");
      return readBack(change, "created");
    case Claim::Kind::kOther:
    case Claim::Kind::kSeveral:
      return base::Error(fmt::format(
          "{}, and {} now exists but does not hold what was sent, so it is not taken for this "
          "resource and is left as it is; import it if it belongs to this configuration",
          failed, object));
    case Claim::Kind::kNothing:
      break;
  }
  change.data.SetId(change.record.ID());
  return base::Error(fmt::format("{} and the service does not list {} (yet), {}", failed, object,
                                 kKeptForNextApply));
}

// The update's outcome is unknown: a record set that holds what was sent confirms it.
base::Status settleUnknownUpdate(const RecordSetChange& change, const base::Error& cause) {
  const std::string object = recordSetNamed(change);
  auto found = readRecordSet(change.client, change.record.RRSetKey(), "");
  // A failed lookup, a missing record set and one with other contents all fall through to
  // settleUnknownChange, which runs the type's read and ends in an error that says what was found.
  if (found.ok() && found->has_value() && holdsWhatWasSent(**found, change.record.RRSet())) {
    warnChangeConfirmed(change.data, change.type_name, "update", cause,
                        object + " was found holding what was sent");
    return readBack(change, "updated");
  }
  return settleUnknownChange(change.data, change.meta, change.read, change.type_name, change.failed,
                             cause, object);
}

}  // namespace

// Sorts the candidates into new ones that match and all the rest, then judges by the number of
// matches. With a in `before`, and a and b both matching now, b is ours; if only a is there now,
// the result is kOther although it matches.
Claim claimCreated(const std::vector<std::string>& before, const std::vector<Candidate>& now) {
  Claim claim;
  std::vector<std::string> as_sent;
  std::vector<std::string> other;
  for (const auto& candidate : now) {
    const bool seen = std::find(before.begin(), before.end(), candidate.id) != before.end();
    if (!seen && candidate.as_sent) {
      as_sent.push_back(candidate.id);
    } else {
      other.push_back(candidate.id);
    }
  }
  // Matches are judged first, so a single new match is ours even when other objects stand beside
  // it; `other` counts only when nothing new matches.
  if (as_sent.size() == 1) return {Claim::Kind::kOurs, as_sent};
  if (as_sent.size() > 1) return {Claim::Kind::kSeveral, as_sent};
  if (!other.empty()) return {Claim::Kind::kOther, other};
  return claim;
}

bool holdsMembers(const nlohmann::json& found, const nlohmann::json& sent) {
  // When either side is no object, the two must be equal: a null sent profile matches only a null
  // one, so a record set found with a profile fails.
  if (!sent.is_object() || !found.is_object()) return sent == found;
  for (auto it = sent.begin(); it != sent.end(); ++it) {
    auto at = found.find(it.key());
    // Only the top level tolerates extra members. Sent {"a":1} matches {"a":1,"b":2}, but sent
    // {"p":{"a":1}} does not match {"p":{"a":1,"b":2}}, as the value of p is compared whole.
    if (at == found.end() || *at != it.value()) return false;
  }
  return true;
}

bool holdsWhatWasSent(const ksvrsdk::RRSet& found, const ksvrsdk::RRSet& sent) {
  // Both record lists are normalised by the sent type, so the found record set's own type plays no
  // part in the comparison.
  return found.TTL == sent.TTL &&
         sortedRecords(found, sent.RRType) == sortedRecords(sent, sent.RRType) &&
         holdsMembers(found.Profile, sent.Profile);
}

void warnChangeConfirmed(schema::ResourceData& data, const std::string& type_name,
                         const std::string& operation, const base::Error& cause,
                         const std::string& found) {
  base::Logf("[INFO] {}: the {}'s answer was lost; {}", type_name, operation, found);
  data.AddWarning(fmt::format("{}: the service's answer to the {} was lost", type_name, operation),
                  fmt::format("The answer was: {}. Then {}, so the {} is taken as done.",
                              cause.message(), found, operation));
}

base::Status readBackAfterChange(schema::ResourceData& data, const schema::Meta& meta,
                                 const schema::CrudFunc& read, const std::string& type_name,
                                 const std::string& what, const std::string& object) {
  // Saved before the read, because the read clears the identifier when the service does not list
  // the object.
  const std::string id = data.Id();
  if (auto st = read(data, meta); !st.ok()) return st;
  if (!data.Id().empty()) return base::Ok();
  data.SetId(id);
  return base::Error(fmt::format("{}: the service {} {} but does not list it right after, {}",
                                 type_name, what, object, kKeptForNextApply));
}

base::Status settleUnknownChange(schema::ResourceData& data, const schema::Meta& meta,
                                 const schema::CrudFunc& read, const std::string& type_name,
                                 const std::string& failed, const base::Error& cause,
                                 const std::string& object) {
  const std::string id = data.Id();
  base::Logf("[INFO] {}: the outcome of the change is unknown; looking {} up", type_name, object);
  // The text assumes the read succeeds and finds the object; the two branches below replace it
  // otherwise. All three cases end in the same error.
  std::string found = "the service lists " + object;
  if (auto st = read(data, meta); !st.ok()) {
    found = fmt::format("looking {} up failed too ({})", object, st.error().message());
  } else if (data.Id().empty()) {
    found = fmt::format("the service does not list {} (yet)", object);
  }
  // Restored in every case, since the read may have cleared it and the object must stay in the
  // state while the outcome is open.
  data.SetId(id);
  return base::Error(fmt::format("{}{}; the outcome is unknown and {}, {}", failed, cause.message(),
                                 found, kKeptForNextApply));
}

base::Status settleUnknownDelete(schema::ResourceData& data, const std::string& type_name,
                                 const std::string& failed, const base::Error& cause,
                                 const std::string& object, const base::Result<bool>& still_there) {
  // Success needs a lookup that worked and found nothing. A failed lookup proves nothing about the
  // delete, so it is reported as an error like a record set that is still listed.
  if (still_there.ok() && !*still_there) {
    warnChangeConfirmed(data, type_name, "delete", cause, object + " was found gone");
    return base::Ok();
  }
  return base::Error(fmt::format(
      "{}{}; the outcome is unknown and {}", failed, cause.message(),
      still_there.ok()
          ? "the service still lists " + object
          : fmt::format("looking {} up failed too ({})", object, still_there.error().message())));
}

base::Status createRecordSet(const RecordSetChange& change) {
  const ksvrsdk::RRSetKey key = change.record.RRSetKey();
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix(change.failed);
  // An existing record set is the service's to refuse; it is noted so that a lost answer is
  // never settled by taking it.
  auto before = readRecordSet(change.client, key, "");
  // Without this answer an unknown outcome could not be judged later, so the create is not sent at
  // all.
  if (!before.ok()) {
    return before.error().WithPrefix(fmt::format(
        "{}{} could not be read before the create: ", change.failed, recordSetNamed(change)));
  }
  auto outcome = change.client.RRSets.Create(key, change.record.RRSet());
  switch (ksvrsdk::VerdictOf(outcome)) {
    case ChangeVerdict::kRefused:
    case ChangeVerdict::kNotFound:
      return outcome.error().WithPrefix(change.failed);
    case ChangeVerdict::kUnknown:
      return settleUnknownCreate(change, before->has_value(), outcome.error());
    case ChangeVerdict::kApplied:
      break;
  }
  change.data.SetId(change.record.ID());
  base::Logf("[INFO] {}.id: {}", change.type_name, change.data.Id());
  logIgnoredAnswer(outcome);
  return readBack(change, "created");
}

// Unlike a create, this sets no identifier: it relies on the one already in the resource data,
// which the read-back and settle functions save and restore. There is no read beforehand either,
// as a lost answer is settled by comparing contents alone.
base::Status updateRecordSet(const RecordSetChange& change) {
  const ksvrsdk::RRSetKey key = change.record.RRSetKey();
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix(change.failed);
  auto outcome = change.client.RRSets.Update(key, change.record.RRSet());
  switch (ksvrsdk::VerdictOf(outcome)) {
    case ChangeVerdict::kRefused:
    case ChangeVerdict::kNotFound:
      return outcome.error().WithPrefix(change.failed);
    case ChangeVerdict::kUnknown:
      return settleUnknownUpdate(change, outcome.error());
    case ChangeVerdict::kApplied:
      break;
  }
  logIgnoredAnswer(outcome);
  return readBack(change, "updated");
}

base::Status deleteRecordSet(const RecordSetChange& change) {
  const ksvrsdk::RRSetKey key = change.record.RRSetKey();
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix(change.failed);
  auto outcome = change.client.RRSets.Delete(key);
  switch (ksvrsdk::VerdictOf(outcome)) {
    case ChangeVerdict::kApplied:
      return base::Ok();
    case ChangeVerdict::kNotFound:
      base::Logf("[INFO] {}: the record set {} was already gone", change.type_name, key.URI());
      return base::Ok();
    case ChangeVerdict::kRefused:
      return outcome.error().WithPrefix(change.failed);
    case ChangeVerdict::kUnknown:
      break;
  }
  base::Logf("[INFO] {}: the outcome of the delete is unknown; looking {} up", change.type_name,
             key.URI());
  auto found = readRecordSet(change.client, key, "");
  // The lookup is reduced to a yes or no, with its error passed through: no record set gives false
  // and the delete succeeds with a warning, a found one gives true and the delete fails.
  return settleUnknownDelete(
      change.data, change.type_name, change.failed, outcome.error(), recordSetNamed(change),
      found.ok() ? base::Result<bool>(found->has_value()) : base::Result<bool>(found.error()));
}

}  // namespace kestovar
