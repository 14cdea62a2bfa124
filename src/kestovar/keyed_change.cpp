/*
 * Creates, updates and deletes objects that are identified by a key, and settles what happened
 * when the answer to a request leaves the outcome open. Each operation sends its change once and
 * branches on the verdict; only an unknown verdict leads to a lookup of the object afterwards.
 * Applied creates and updates end with a read back, while refusals return the service's error
 * behind the change's own prefix. Nothing is sent a second time here.
 */
#include "kestovar/keyed_change.h"

#include <fmt/format.h>

#include "base/log.h"
#include "kestovar/change_rules.h"
#include "kestovar/common.h"
#include "ksvrsdk/change_verdict.h"

namespace kestovar {
namespace {

using ksvrsdk::ChangeVerdict;

// Ends the errors after which no id is set, because the object found cannot be shown to be this
// create's work.
constexpr const char* kLeftAlone =
    "so it is not taken for this resource and is left as it is; import it if it belongs to this "
    "configuration";

base::Status readBack(const KeyedChange& change, const char* what) {
  return readBackAfterChange(change.data, change.meta, change.read, change.type_name, what,
                             change.object);
}

// Called only when the lookup before the create found no object. That is what lets an object found
// now, holding what was sent, be taken as this create's result.
base::Status settleUnknownCreate(const KeyedChange& change, const base::Error& cause) {
  const std::string failed = change.failed + cause.message() + "; the outcome is unknown";
  base::Logf("[INFO] {}: the outcome of the create is unknown; looking {} up", change.type_name,
             change.object);
  auto found = change.lookup();
  if (!found.ok()) {
    // The id is set although an error is returned: the create may have gone through, and without
    // an id the resource would lose track of the object.
    change.data.SetId(change.id);
    return base::Error(fmt::format("{} and looking {} up failed too ({}), {}", failed,
                                   change.object, found.error().message(), kKeptForNextApply));
  }
  if (!found->exists) {
    // Not being listed does not prove that the create failed, as the object may show up later, so
    // the id is kept here as well.
    change.data.SetId(change.id);
    return base::Error(fmt::format("{} and the service does not list {} (yet), {}", failed,
                                   change.object, kKeptForNextApply));
  }
  // No id is set on this path. The object appeared after the first lookup but has other contents,
  // so someone else may have made it.
  if (!found->as_sent) {
    return base::Error(fmt::format("{}, and {} now exists but does not hold what was sent, {}",
                                   failed, change.object, kLeftAlone));
  }
  // Absent before and now as sent: the create counts as done, and the lost answer becomes a
  // warning instead of an error.
  change.data.SetId(change.id);
  warnChangeConfirmed(change.data, change.type_name, "create", cause,
                      change.object +
                          " was found holding what was sent, and it was not there before the "
                          "create");
  return readBack(change, "created");
}

}  // namespace

bool keyedObjectMissing(const base::Error& error) { return ksvrsdk::IsNotFound(error); }

// All three attributes force a new resource, since together they are the key that names the record
// set; a change to one means another set.
schema::SchemaMap poolItemKeyAttributes(const std::string& item) {
  using schema::ValueType;
  // Starts with a space because it is appended to each description's last sentence.
  const std::string replaces = " Changing it replaces the " + item + ".";
  return {
      {"zone",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The zone of the pool record set." + replaces,
        .validate = validateKeyPart()}},
      {"name",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description =
            "The owner name of the pool record set, relative to the zone or fully qualified." +
            replaces,
        .validate = validateKeyPart()}},
      {"type",
       {.type = ValueType::kString,
        .optional = true,
        .force_new = true,
        .default_value = "A",
        .description = "The record type of the pool record set." + replaces,
        .validate = validateKeyPart()}},
  };
}

base::Status createKeyed(const KeyedChange& change) {
  // An existing object is the service's to refuse; it is noted so that a lost answer is never
  // settled by taking it.
  auto before = change.lookup();
  // Without this answer an unknown outcome could not be settled later, so the create stops before
  // anything is sent.
  if (!before.ok()) {
    return before.error().WithPrefix(
        fmt::format("{}{} could not be read before the create: ", change.failed, change.object));
  }
  auto outcome = change.send();
  switch (ksvrsdk::VerdictOf(outcome)) {
    case ChangeVerdict::kRefused:
    // Treated like a refusal: in neither case was anything created, so no id is set.
    case ChangeVerdict::kNotFound:
      return outcome.error().WithPrefix(change.failed);
    case ChangeVerdict::kUnknown:
      // The object was there beforehand, so finding it now would prove nothing, even if it held
      // the same values.
      if (before->exists) {
        return base::Error(
            fmt::format("{}{}; the outcome is unknown, and {} already existed before this "
                        "create, {}",
                        change.failed, outcome.error().message(), change.object, kLeftAlone));
      }
      return settleUnknownCreate(change, outcome.error());
    case ChangeVerdict::kApplied:
      break;
  }
  // Reached only when the service confirmed the create; the refusals above return without an id.
  change.data.SetId(change.id);
  base::Logf("[INFO] {}.id: {}", change.type_name, change.id);
  return readBack(change, "created");
}

base::Status updateKeyed(const KeyedChange& change) {
  auto outcome = change.send();
  switch (ksvrsdk::VerdictOf(outcome)) {
    case ChangeVerdict::kRefused:
    case ChangeVerdict::kNotFound:
      return outcome.error().WithPrefix(change.failed);
    case ChangeVerdict::kUnknown: {
      // Unlike a create, an update needs no lookup beforehand, since the resource already owns the
      // object. Holding what was sent is proof enough that the wanted state is reached.
      auto found = change.lookup();
      if (found.ok() && found->exists && found->as_sent) {
        warnChangeConfirmed(change.data, change.type_name, "update", outcome.error(),
                            change.object + " was found holding what was sent");
        return readBack(change, "updated");
      }
      // Also taken when the lookup itself fails; its error is not reported, and the one from the
      // update is passed on.
      return settleUnknownChange(change.data, change.meta, change.read, change.type_name,
                                 change.failed, outcome.error(), change.object);
    }
    case ChangeVerdict::kApplied:
      break;
  }
  return readBack(change, "updated");
}

base::Status deleteKeyed(const KeyedChange& change) {
  auto outcome = change.send();
  switch (ksvrsdk::VerdictOf(outcome)) {
    case ChangeVerdict::kApplied:
      return base::Ok();
    // The object being absent is what a delete is after, so this counts as success.
    case ChangeVerdict::kNotFound:
      base::Logf("[INFO] {}: {} was already gone", change.type_name, change.object);
      return base::Ok();
    case ChangeVerdict::kRefused:
      return outcome.error().WithPrefix(change.failed);
    case ChangeVerdict::kUnknown:
      break;
  }
  auto found = change.lookup();
  // Hands over whether the object still exists, or the lookup's error if that could not be
  // learned. What the object holds plays no part in a delete.
  return settleUnknownDelete(
      change.data, change.type_name, change.failed, outcome.error(), change.object,
      found.ok() ? base::Result<bool>(found->exists) : base::Result<bool>(found.error()));
}

}  // namespace kestovar
