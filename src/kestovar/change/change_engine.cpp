/*
 * Carries out creates, updates and deletes, branching on the verdict that VerdictOf gives the
 * outcome of the request. A create surveys first, sends, and when applied sets the identifier and
 * runs the type's read through readBack. An unknown create goes to a settle function, which may
 * survey again and ask claimOver whether what is there now can be its object. Results leave in two
 * ways: the returned status, and the identifier, private data and warnings written into
 * change.data. Whether an identifier is set when an error returns decides if the host keeps the
 * object, so the order of SetId and return matters.
 */
#include "kestovar/change/change_engine.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/log.h"
#include "ksvrsdk/change_verdict.h"

namespace kestovar {

namespace {

using ksvrsdk::ChangeVerdict;

// Ends the errors of paths that leave no identifier; kKeptForNextApply is its counterpart for
// paths that leave one.
constexpr const char* kLeftAlone =
    "so it is not taken for this resource and is left as it is; import it if it belongs to this "
    "configuration";

// A task the client stopped waiting for while it still ran: its 202 answer comes with an error
// saying it was "still" running "after N polls".
bool taskUnfinished(const ksvrsdk::Outcome& outcome) {
  // The status alone is not enough, since a 202 may come with another error. The two phrases
  // tested below must match the wording of the client's message.
  if (outcome.ok() || !outcome.response || outcome.response->status_code != 202) return false;
  const std::string& text = outcome.error().message();
  return text.find("still") != std::string::npos && text.find(" polls") != std::string::npos;
}

// A change whose outcome a lookup confirmed: the operation succeeds, and this warning says how
// (`found`: "the record set zones/… was found holding what was sent").
void warnConfirmed(const Change& change, const std::string& operation,
                   const ksvrsdk::Outcome& outcome, const std::string& found) {
  // Reads the error without a check, so `outcome` must be a failed one.
  const base::Error& cause = outcome.error();
  if (taskUnfinished(outcome)) {
    base::Logf("[INFO] {}: the {}'s task was still unfinished; {}", change.type_name, operation,
               found);
    change.data.AddWarning(fmt::format("{}: the service's task for the {} was still unfinished",
                                       change.type_name, operation),
                           fmt::format("The answer was: {}. Then {}, so the {} is taken as done.",
                                       cause.message(), found, operation));
    return;
  }
  base::Logf("[INFO] {}: the {}'s answer was lost; {}", change.type_name, operation, found);
  change.data.AddWarning(
      fmt::format("{}: the service's answer to the {} was lost", change.type_name, operation),
      fmt::format("The answer was: {}. Then {}, so the {} is taken as done.", cause.message(),
                  found, operation));
}

// An outcome can be judged applied and still hold an error. It is only logged, because the read
// that follows, not the answer, fills the state.
void logIgnoredAnswer(const ksvrsdk::Outcome& outcome) {
  if (!outcome.ok()) {
    base::Logf("[DEBUG] the service accepted the change; its answer is ignored: {}",
               outcome.error().message());
  }
}

// The type's read right after the service applied a change (`what`: "created", "updated"):
// when it finds nothing, `object` keeps its identifier and the change fails, so the host keeps
// the object instead of forgetting it.
base::Status readBack(const Change& change, const char* what, const std::string& object) {
  // Saved first, because the read clears the identifier when the service has no such object.
  // Callers must therefore set the identifier before they come here.
  const std::string id = change.data.Id();
  if (auto st = change.read(change.data, change.meta); !st.ok()) return st;
  if (!change.data.Id().empty()) return base::Ok();
  change.data.SetId(id);
  return base::Error(fmt::format("{}: the service {} {} but does not list it right after, {}",
                                 change.type_name, what, object, kKeptForNextApply));
}

// A failed create that leaves an identifier is kept and tainted by the host, which replaces it
// on the next apply; the error says how to keep it instead once it is in place.
base::Status withUntaintHint(const Change& change, base::Status status) {
  // Without an identifier the host has nothing to untaint, so such an error passes unchanged.
  if (status.ok() || change.data.Id().empty()) return status;
  return base::Error(fmt::format(
      "{}; once it is in place, run `terraform untaint` on this resource ({} with id {}) to keep "
      "it",
      status.error().message(), change.type_name, change.data.Id()));
}

// Why nothing found is taken when the survey before the create failed.
std::string notChecked(const std::string& place, const base::Error& error) {
  return fmt::format("what {} held before the create could not be checked ({})", place,
                     error.message());
}

// The survey before a create; a failure is logged and leaves it unknown, and the create still
// goes out.
std::optional<std::vector<std::string>> surveyBefore(const Change& change,
                                                     const std::function<Survey()>& survey,
                                                     const std::string& place,
                                                     std::optional<base::Error>& failure) {
  // Callers tell three results apart: a list, an empty list and nullopt with `failure` set. An
  // empty list shows that the place was free; nullopt shows nothing.
  auto before = survey();
  if (before.ok()) return IdsOf(*before);
  base::Logf("[INFO] {}: {} could not be read before the create ({}); it goes out all the same",
             change.type_name, place, before.error().message());
  failure = before.error();
  return std::nullopt;
}

// The claim over `now`: with nothing known of before, everything counts as seen before.
Claim claimOver(const std::optional<std::vector<std::string>>& before,
                const std::vector<Candidate>& now) {
  // With no survey before and one object x found as sent, `before` becomes {x}, x counts as seen
  // and the claim is kOther. kOurs and kSeveral cannot come out that way; an empty `now` still
  // gives kNothing.
  return ClaimCreated(before ? *before : IdsOf(now), now);
}

// Settles a keyed create whose outcome is unknown. The identifier is set where the object is this
// create's, could not be looked up or may still appear. On the other paths it stays unset, so the
// failed create claims nothing.
base::Status settleKeyedCreate(const Change& change, const std::string& id,
                               const std::optional<std::vector<std::string>>& before,
                               const std::optional<base::Error>& before_failure,
                               const ksvrsdk::Outcome& outcome) {
  const std::string failed = change.failed + outcome.error().message() + "; the outcome is unknown";
  // Decided before any new lookup: an object that was there earlier may hold the same values
  // already, so finding it as sent would prove nothing. An empty list passes on, and so does an
  // unknown one.
  if (before && !before->empty()) {
    return base::Error(fmt::format("{}, and {} already existed before this create, {}", failed,
                                   change.object, kLeftAlone));
  }
  base::Logf("[INFO] {}: the outcome of the create is unknown; looking {} up", change.type_name,
             change.object);
  auto now = change.survey();
  if (!now.ok()) {
    // The create may have worked and nothing found speaks against it, so the identifier is set
    // before the error returns.
    change.data.SetId(id);
    return base::Error(fmt::format("{} and looking {} up failed too ({}), {}", failed,
                                   change.object, now.error().message(), kKeptForNextApply));
  }
  const Claim claim = claimOver(before, *now);
  // Here `before` is either empty or unknown. Empty makes each object found a new one, so kOurs
  // can be trusted to mean this create's; unknown leaves only kOther or kNothing.
  switch (claim.kind) {
    case Claim::Kind::kOurs:
      change.data.SetId(id);
      warnConfirmed(change, "create", outcome,
                    change.object +
                        " was found holding what was sent, and it was not there before the "
                        "create");
      return readBack(change, "created", change.object);
    case Claim::Kind::kOther:
    case Claim::Kind::kSeveral:
      // After a failed survey kOther says only that something is there, even if it holds exactly
      // what was sent, so the message names the missing check and not the content.
      if (before_failure) {
        return base::Error(fmt::format("{}, and {} now exists, but {}, {}", failed, change.object,
                                       notChecked(change.object, *before_failure), kLeftAlone));
      }
      return base::Error(fmt::format("{}, and {} now exists but does not hold what was sent, {}",
                                     failed, change.object, kLeftAlone));
    case Claim::Kind::kNothing:
      break;
  }
  // An empty listing does not prove that the create failed, as the object may be listed later;
  // without the identifier it would then exist outside the state.
  change.data.SetId(id);
  return base::Error(fmt::format("{} and the service does not list {} (yet), {}", failed,
                                 change.object, kKeptForNextApply));
}

// The key of the private data that keeps the task of an unconfirmed create.
constexpr const char* kCreateTask = "create_task";

// The task a 202 answer named, kept with an unknown outcome whose task was never seen finished;
// "" when there is none.
std::string taskOf(const ksvrsdk::Outcome& outcome) {
  // Unlike taskUnfinished, this does not look at the message: any failed outcome with a 202
  // counts.
  if (outcome.ok() || !outcome.response || outcome.response->status_code != 202) return "";
  return outcome.response->Header("X-Task-Id");
}

// Writes the placeholder and the private data that UnconfirmedTask and ClaimUnconfirmed read back.
// With the key "seen", one earlier object p1 and the task t7, the data is
// {"create_task":"t7","seen":["p1"]}.
void keepUnconfirmed(const Change& change, const ServiceNamed& parts,
                     const std::optional<std::vector<std::string>>& before,
                     const std::string& task) {
  nlohmann::json kept = nlohmann::json::object();
  // An empty list is written as [], which differs from a missing key: with [] a later claim may
  // take a single new object as sent, with no key it takes nothing.
  if (before) kept[parts.seen_before_key] = *before;
  if (!task.empty()) kept[kCreateTask] = task;
  change.data.SetId(parts.placeholder);
  change.data.SetPrivate(kept.empty() ? std::string() : kept.dump());
  base::Logf("[INFO] {}: the new object of {} is held as {} until a read finds it",
             change.type_name, parts.place, parts.placeholder);
}

// Tries to recognise the new object among those of the place. Each path sets an identifier, the
// real one or the placeholder, so an unknown create leaves a trace in the state.
base::Status settleServiceNamedCreate(const Change& change, const ServiceNamed& parts,
                                      const std::optional<std::vector<std::string>>& before,
                                      const std::optional<base::Error>& before_failure,
                                      const ksvrsdk::Outcome& outcome) {
  const std::string task = parts.by_task ? taskOf(outcome) : std::string();
  // Returns before the second survey, so even a single matching object is not considered while the
  // task is open.
  if (!task.empty()) {
    keepUnconfirmed(change, parts, before, task);
    return parts.unconfirmed(
        outcome.error(),
        fmt::format("; nothing found among {} is taken for it until its task {} says what it made",
                    parts.place, task));
  }
  auto now = change.survey();
  // A failed survey gives a default Claim, which is kNothing without identifiers. The tests below
  // ask now.ok() first to tell it from a place that is really empty.
  const Claim claim = now.ok() ? claimOver(before, *now) : Claim{};
  if (now.ok() && claim.kind == Claim::Kind::kOurs) {
    // Both are set before the read: readBack relies on the identifier, and leftover private data
    // could still name a list or a task for an object that is now confirmed.
    change.data.SetId(parts.id_of(claim.ids.front()));
    change.data.SetPrivate("");
    const std::string object = parts.object_of(claim.ids.front());
    base::Logf("[INFO] {}: the new object of {} was found as {}", change.type_name, parts.place,
               claim.ids.front());
    warnConfirmed(
        change, "create", outcome,
        object + " was found holding what was sent, and it was not there before the create");
    return readBack(change, "created", object);
  }
  // The order of the tests picks the reason. After a failed first survey the claim is kOther or
  // kNothing, so the second test names that failure when anything was found. A kOther after a good
  // first survey ends at `none`, since objects seen before or holding something else do not count.
  std::string why;
  if (!now.ok()) {
    why = parts.listing_failed(now.error());
  } else if (before_failure && !now->empty()) {
    why = "; " + notChecked(parts.place, *before_failure) + ", so nothing found is taken for it";
  } else if (claim.kind == Claim::Kind::kSeveral) {
    why = parts.several(claim.ids);
  } else {
    why = parts.none;
  }
  // No task is passed, because a create to be settled by its task has already returned above.
  keepUnconfirmed(change, parts, before, "");
  return parts.unconfirmed(outcome.error(), why);
}

// A create that replaces the object found in its place (`take`), which the user allowed.
base::Status takeOver(const Change& change, const std::string& id, const TakeOver& take) {
  base::Logf("[INFO] {}: {} exists; it is taken over", change.type_name, change.object);
  auto outcome = take.send();
  // The returns inside this switch leave the identifier unset, so a take-over that was refused or
  // could not be confirmed claims nothing. SetId follows only when the object was replaced.
  switch (ksvrsdk::VerdictOf(outcome)) {
    case ChangeVerdict::kRefused:
    case ChangeVerdict::kNotFound:
      return outcome.error().WithPrefix(change.failed);
    case ChangeVerdict::kUnknown: {
      auto now = change.survey();
      // front() is reached only when the list is not empty. That the object was there before does
      // not count against it here, since the request was meant to replace it; its content decides.
      if (!now.ok() || now->empty() || !now->front().as_sent) {
        return base::Error(fmt::format(
            "{}{}; the outcome of taking over {} is unknown and {}, so it is not taken",
            change.failed, outcome.error().message(), change.object,
            now.ok() ? "it does not hold what was sent"
                     : fmt::format("looking it up failed too ({})", now.error().message())));
      }
      // This warning comes in addition to the one below, so a take-over confirmed by a lookup
      // gives two.
      warnConfirmed(change, "create", outcome, change.object + " was found holding what was sent");
      break;
    }
    case ChangeVerdict::kApplied:
      logIgnoredAnswer(outcome);
      break;
  }
  change.data.SetId(id);
  change.data.AddWarning(
      fmt::format("{}: {} was taken over", change.type_name, change.object),
      fmt::format("It existed before this create and allow_overwrite is set, so it was replaced "
                  "with this configuration's. It held {}.",
                  take.replaced));
  return readBack(change, "created", change.object);
}

}  // namespace

// Splits what is there now into new objects as sent and all the rest. With before = {a} and now =
// a and b as sent and c not, the lists are {b} and {a, c}, so the claim is kOurs with b. With
// `before` empty, a and b both match and the claim is kSeveral.
Claim ClaimCreated(const std::vector<std::string>& before, const std::vector<Candidate>& now) {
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
  if (as_sent.size() == 1) return {Claim::Kind::kOurs, as_sent};
  if (as_sent.size() > 1) return {Claim::Kind::kSeveral, as_sent};
  if (!other.empty()) return {Claim::Kind::kOther, other};
  return {};
}

std::vector<std::string> IdsOf(const std::vector<Candidate>& candidates) {
  std::vector<std::string> ids;
  for (const auto& c : candidates) ids.push_back(c.id);
  return ids;
}

base::Status CreateKeyed(const Change& change, const std::string& id) {
  // An existing object is the service's to refuse; it is noted so that a lost answer is never
  // settled by taking it.
  std::optional<base::Error> before_failure;
  const auto before = surveyBefore(change, change.survey, change.object, before_failure);
  std::string hint;
  // over_existing is asked only when the survey saw an object; a place that is empty or could not
  // be read gets the plain create.
  if (before && !before->empty() && change.over_existing) {
    auto take = change.over_existing();
    if (!take.ok()) return take.error().WithPrefix(change.failed);
    // An empty std::function tests false. When it is set, its request goes out in place of
    // change.send, so a create sends one of the two and not both.
    if (take->send) return withUntaintHint(change, takeOver(change, id, *take));
    hint = take->hint;
  }
  auto outcome = change.send();
  switch (ksvrsdk::VerdictOf(outcome)) {
    case ChangeVerdict::kRefused:
    case ChangeVerdict::kNotFound:
      // No identifier is set yet, so the refusal needs no advice about untainting; the hint from
      // over_existing, if there is one, ends the message.
      if (hint.empty()) return outcome.error().WithPrefix(change.failed);
      return base::Error(change.failed + outcome.error().message() + hint);
    case ChangeVerdict::kUnknown:
      return withUntaintHint(change,
                             settleKeyedCreate(change, id, before, before_failure, outcome));
    case ChangeVerdict::kApplied:
      break;
  }
  change.data.SetId(id);
  base::Logf("[INFO] {}.id: {}", change.type_name, id);
  logIgnoredAnswer(outcome);
  return withUntaintHint(change, readBack(change, "created", change.object));
}

base::Status CreateServiceNamed(const Change& change, const ServiceNamed& parts) {
  // The objects already there are never taken for the one this create makes.
  std::optional<base::Error> before_failure;
  // survey_before serves this first look only, while settling uses change.survey. Both must give
  // an object the same identifier, or one that was already there would pass as new.
  const auto before =
      surveyBefore(change, parts.survey_before ? parts.survey_before : change.survey, parts.place,
                   before_failure);
  auto outcome = change.send();
  switch (ksvrsdk::VerdictOf(outcome)) {
    case ChangeVerdict::kRefused:
    case ChangeVerdict::kNotFound:
      return outcome.error().WithPrefix(change.failed);
    case ChangeVerdict::kUnknown:
      return withUntaintHint(
          change, settleServiceNamedCreate(change, parts, before, before_failure, outcome));
    case ChangeVerdict::kApplied:
      break;
  }
  auto named = parts.named(outcome);
  if (!named.ok()) {
    // The service made the object without naming it usably: found as after a lost answer.
    const ksvrsdk::Outcome unnamed{outcome.response, named.error()};
    // `unnamed` keeps the real response and swaps only the error. taskOf can so still read the
    // status and the task header, and the messages say why the name was not usable.
    return withUntaintHint(
        change, settleServiceNamedCreate(change, parts, before, before_failure, unnamed));
  }
  change.data.SetId(parts.id_of(*named));
  base::Logf("[INFO] {}.id: {}", change.type_name, change.data.Id());
  return withUntaintHint(change, readBack(change, "created", parts.object_of(*named)));
}

base::Status UpdateObject(const Change& change) {
  if (change.check) {
    // A failed check returns before any request, so nothing has changed and no lookup is needed.
    if (auto st = change.check(); !st.ok()) return st.error().WithPrefix(change.failed);
  }
  auto outcome = change.send();
  switch (ksvrsdk::VerdictOf(outcome)) {
    // Not found fails an update, while DeleteObject counts it as success.
    case ChangeVerdict::kRefused:
    case ChangeVerdict::kNotFound:
      return outcome.error().WithPrefix(change.failed);
    case ChangeVerdict::kUnknown:
      break;
    case ChangeVerdict::kApplied:
      logIgnoredAnswer(outcome);
      return readBack(change, "updated", change.object);
  }
  auto now = change.survey();
  // A failed survey, an empty one and an object that differs all fall through to the read below;
  // only a match makes the unknown update succeed.
  if (now.ok() && !now->empty() && now->front().as_sent) {
    warnConfirmed(change, "update", outcome, change.object + " was found holding what was sent");
    return readBack(change, "updated", change.object);
  }
  // Nothing confirms it: the read writes what the service holds; the identifier stays.
  const std::string id = change.data.Id();
  base::Logf("[INFO] {}: the outcome of the change is unknown; looking {} up", change.type_name,
             change.object);
  // This text stands when the read succeeds and leaves the identifier in place; the branches below
  // replace it otherwise.
  std::string found = "the service lists " + change.object;
  if (auto st = change.read(change.data, change.meta); !st.ok()) {
    found = fmt::format("looking {} up failed too ({})", change.object, st.error().message());
  } else if (change.data.Id().empty()) {
    found = fmt::format("the service does not list {} (yet)", change.object);
  }
  // Undoes a clearing by the read. Without it, an update that may have been made would end without
  // an identifier and the host would lose the object.
  change.data.SetId(id);
  return base::Error(fmt::format("{}{}; the outcome is unknown and {}, {}", change.failed,
                                 outcome.error().message(), found, kKeptForNextApply));
}

// Reports through the status and leaves the identifier untouched: ok means that the object is
// gone, an error that it may still be there.
base::Status DeleteObject(const Change& change) {
  if (change.check) {
    if (auto st = change.check(); !st.ok()) return st.error().WithPrefix(change.failed);
  }
  auto outcome = change.send();
  switch (ksvrsdk::VerdictOf(outcome)) {
    case ChangeVerdict::kApplied:
      return base::Ok();
    case ChangeVerdict::kNotFound:
      base::Logf("[INFO] {}: {} was already gone", change.type_name, change.object);
      return base::Ok();
    case ChangeVerdict::kRefused:
      return outcome.error().WithPrefix(change.failed);
    case ChangeVerdict::kUnknown:
      break;
  }
  base::Logf("[INFO] {}: the outcome of the delete is unknown; looking {} up", change.type_name,
             change.object);
  auto now = change.survey();
  // The survey must succeed and be empty, as a failed one proves nothing. as_sent is not asked,
  // because an object still listed was not deleted, whatever it holds.
  if (now.ok() && now->empty()) {
    warnConfirmed(change, "delete", outcome, change.object + " was found gone");
    return base::Ok();
  }
  return base::Error(fmt::format(
      "{}{}; the outcome is unknown and {}", change.failed, outcome.error().message(),
      now.ok()
          ? "the service still lists " + change.object
          : fmt::format("looking {} up failed too ({})", change.object, now.error().message())));
}

std::string UnconfirmedTask(const schema::ResourceData& data) {
  // With false as the last argument, parse returns a discarded value on malformed text and does
  // not throw. is_object is false for that value, so such data counts as naming no task.
  const auto kept = nlohmann::json::parse(data.Private(), nullptr, false);
  // The order matters: `kept` is const, and operator[] on a const object requires the key to
  // exist, so contains has to come first.
  if (!kept.is_object() || !kept.contains(kCreateTask) || !kept[kCreateTask].is_string()) {
    return "";
  }
  return kept[kCreateTask].get<std::string>();
}

Claim ClaimUnconfirmed(const schema::ResourceData& data, const std::string& seen_before_key,
                       const std::vector<Candidate>& now) {
  std::optional<std::vector<std::string>> before;
  const auto kept = nlohmann::json::parse(data.Private(), nullptr, false);
  if (kept.is_object() && kept.contains(seen_before_key) && kept[seen_before_key].is_array()) {
    before.emplace();
    for (const auto& id : kept[seen_before_key]) {
      if (!id.is_string()) {
        // One entry that is not a string discards the whole list. A partial list could let an old
        // object pass as new, while no list makes everything count as seen.
        before.reset();
        break;
      }
      before->push_back(id.get<std::string>());
    }
  }
  // With ["p1"] kept and p1 and p2 found, p2 as sent, the claim is kOurs with p2. With no list
  // kept, the same objects give kOther.
  return claimOver(before, now);
}

}  // namespace kestovar
