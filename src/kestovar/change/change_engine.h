// The one change engine every resource type runs its creates, updates and deletes on, so that
// nothing the service holds is lost and nothing this workspace did not create is claimed,
// changed or deleted:
// - A change is sent once. Its verdict comes from the client (ksvrsdk::VerdictOf): applied,
//   refused (nothing changed), not found, or unknown (the change may have been made).
// - Before a create, what the place of its object holds is surveyed. A survey that fails does
//   not stop the create; after an unknown outcome nothing found is then taken. An object found
//   there is the type's to judge: it may take it over with one request (a setting of the user's),
//   refuse before any request, or let the service refuse the create with a hint of its own.
// - After an unknown outcome, a found object is this create's only when it was not there
//   before and holds what was sent; then the create succeeds with a warning saying how.
// - A type may settle a create whose object the service names by the service's task of it
//   (created_by_task.h): until that task says what it made, nothing found is taken.
// - When nothing is known, the object stays in the state (under its identifier, or under a
//   placeholder with what was there before) for the next apply to settle; the error says how
//   to keep it with `terraform untaint` once it is in place.
// - An unknown update or delete is settled by looking the object up.
// Each resource type brings its own parts: how to survey, send, look up and compare, and its
// texts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "ksvrsdk/http.h"
#include "schema/framework/resource.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

// The end of a failed change's message when the object stays in the state: the host keeps it (a
// new object tainted, to be replaced) and the next apply looks again.
inline constexpr const char* kKeptForNextApply =
    "so it is kept in the state for the next apply to check";

// The placeholder identifier (or its last part) of an object whose create was never confirmed:
// it holds "/", so it is never the service's own identifier of an object.
inline constexpr const char* kUnconfirmedCreate = "unconfirmed/create";

// One object the service holds where a create puts its object.
struct Candidate {
  std::string id;
  bool as_sent = false;  // it holds what the change sent
};

// What a survey found: the objects there now; an error when looking failed.
using Survey = base::Result<std::vector<Candidate>>;

// What an unknown outcome of a create left, judged from what was there before (`before`, by
// identifier) and what is there now.
struct Claim {
  enum class Kind {
    kOurs,     // exactly one new object holds what was sent: ids[0]
    kSeveral,  // several new objects hold what was sent: none is taken (ids)
    kOther,    // only new objects that hold something else (ids), or objects seen before
    kNothing,  // nothing at all
  };
  Kind kind = Kind::kNothing;
  std::vector<std::string> ids;
};
Claim ClaimCreated(const std::vector<std::string>& before, const std::vector<Candidate>& now);

// The identifiers of `candidates`, in order.
std::vector<std::string> IdsOf(const std::vector<Candidate>& candidates);

// What a create does about an object that the survey before it found in its place.
struct TakeOver {
  // The one request that replaces the object found with the create's own; none: the create
  // goes out as it is, for the service to refuse.
  std::function<ksvrsdk::Outcome()> send = {};
  std::string replaced;  // with `send`: what it replaces, named in the warning
  std::string hint;      // without `send`: the end of the refusal's error, "; import it …"
};

// One change of one object, with the type's parts.
struct Change {
  schema::ResourceData& data;
  const schema::Meta& meta;
  // The type's read: writes what the service holds, or clears the identifier when it has none.
  schema::CrudFunc read;
  std::string type_name;  // "kestovar_geo_group"
  std::string failed;     // the prefix of this operation's errors, "create failed: "
  std::string object;     // "the geo group accounts/alice/dirgroups/geo/europe"
  // What the place holds now, each with whether it holds what is sent: for a create, every
  // object where it puts its own; for an update or a delete, the object itself (none: gone).
  std::function<Survey()> survey;
  std::function<ksvrsdk::Outcome()> send;  // the one change request
  // Runs before an update or delete is sent; an error refuses the change. None: nothing.
  std::function<base::Status()> check = {};
  // For a create whose survey found its place taken: what to do, or an error refusing the
  // create before any request. None: the create goes out as it is.
  std::function<base::Result<TakeOver>()> over_existing = {};
};

// A create of an object that the create names itself (`id`), so that its place holds at most
// that one object. Refused: no identifier. Applied: the identifier is set and the read runs.
// Unknown: an object there before is left alone (no identifier); a new one holding what was
// sent is taken, with a warning; a new one holding something else is not taken; none at all
// keeps the identifier with an error, so the host keeps the object (tainted).
// A take-over (Change::over_existing) sends its request instead: applied, the identifier is set
// with a warning naming what was replaced; unknown, the object is taken only when a lookup finds
// it holding what was sent; refused, nothing is taken.
base::Status CreateKeyed(const Change& change, const std::string& id);

// The parts of a create whose object the service names.
struct ServiceNamed {
  // The place the survey looks at, "the probes of zones/zone1./rrsets/A/app".
  std::string place;
  // The survey before the create where it differs from the one after; none: the change's.
  std::function<Survey()> survey_before;
  // The identifier an applied answer names, or why it names none usable.
  std::function<base::Result<std::string>(const ksvrsdk::Outcome&)> named;
  // The resource identifier and the object's name ("the probe …") of a found object.
  std::function<std::string(const std::string& found)> id_of;
  std::function<std::string(const std::string& found)> object_of;
  // The placeholder identifier an unconfirmed object is kept under, and the key of its private
  // data that keeps the identifiers seen before the create.
  std::string placeholder;
  std::string seen_before_key;
  // The error of a create whose object is kept unconfirmed: `why` says what the lookup found
  // (it starts with "; ").
  std::function<base::Error(const base::Error& cause, const std::string& why)> unconfirmed;
  // The `why` of the lookup's outcomes: the listing failed, several new objects like it, none.
  std::function<std::string(const base::Error& error)> listing_failed;
  std::function<std::string(const std::vector<std::string>& ids)> several;
  std::string none;
  // The type settles an unconfirmed create by the service's task of it (created_by_task.h):
  // when the create's answer named a task that was not seen finished, nothing found is taken
  // for it, since what looks alike may be another writer's while the task has yet to make it.
  bool by_task = false;
};

// A create whose object the service names. Applied and named: the identifier is set and the
// read runs. Applied without a usable name, or unknown: the one new object holding what was
// sent is taken, with a warning; otherwise the object is kept under the placeholder, with what
// was there before (and, with `by_task`, the create's task), and the create fails.
base::Status CreateServiceNamed(const Change& change, const ServiceNamed& parts);

// An update: applied or unknown, the object keeps its identifier and the read writes what the
// service holds; an unknown outcome succeeds with a warning when the object holds what was
// sent, and fails otherwise.
base::Status UpdateObject(const Change& change);

// A delete: an object already gone counts as deleted; an unknown outcome is settled by a
// survey, gone being success with a warning.
base::Status DeleteObject(const Change& change);

// The claim of an object kept unconfirmed (by CreateServiceNamed) over what its place holds
// now, against the identifiers kept under `seen_before_key`; when none are kept, everything
// found counts as seen before, so nothing is taken.
Claim ClaimUnconfirmed(const schema::ResourceData& data, const std::string& seen_before_key,
                       const std::vector<Candidate>& now);

// The task of the create kept unconfirmed by CreateServiceNamed with `by_task`; "" when its
// answer named none.
std::string UnconfirmedTask(const schema::ResourceData& data);

}  // namespace kestovar
