// The change rules every resource type follows, so that nothing the service holds is lost and
// nothing this workspace did not create is claimed, changed or deleted:
// - A change is sent once. Its verdict comes from the client (ksvrsdk::VerdictOf): applied,
//   refused (nothing changed), not found, or unknown (the change may have been made).
// - Before a create, what already exists where it puts its object is surveyed. After an unknown
//   outcome, a found object is this create's only when it was not there before and holds what
//   was sent; then the create succeeds with a warning that says how it was settled.
// - Anything seen before the create is never taken, whatever it holds.
// The record-set types run the whole rules here; the probe bridge supplies its own surveys and
// texts to the same claim rule.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "kestovar/common.h"
#include "ksvrsdk/change_verdict.h"
#include "schema/framework/resource.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

// The end of a failed change's message when the object stays in the state: the host keeps it (a
// new object tainted, to be replaced) and the next apply looks again.
inline constexpr const char* kKeptForNextApply =
    "so it is kept in the state for the next apply to check";

// One object the service holds where a create puts its object.
struct Candidate {
  std::string id;
  bool as_sent = false;  // it holds what the create sent
};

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
Claim claimCreated(const std::vector<std::string>& before, const std::vector<Candidate>& now);

// A change whose answer was lost but whose outcome a lookup confirmed: the operation succeeds,
// and this warning says how (`operation`: "create", "update" or "delete"; `found`: what the
// lookup found, "the record set zones/… was found holding what was sent").
void warnChangeConfirmed(schema::ResourceData& data, const std::string& type_name,
                         const std::string& operation, const base::Error& cause,
                         const std::string& found);

// The type's read right after the service applied a change (`what`: "created", "updated"):
// when it finds nothing, `object` keeps its identifier and the change fails, so the host keeps
// the object instead of forgetting it.
base::Status readBackAfterChange(schema::ResourceData& data, const schema::Meta& meta,
                                 const schema::CrudFunc& read, const std::string& type_name,
                                 const std::string& what, const std::string& object);

// An update whose outcome is unknown (`cause`): the type's read looks the object up and writes
// what the service holds; the identifier stays, and the change fails with `failed`, the cause
// and what the lookup found.
base::Status settleUnknownChange(schema::ResourceData& data, const schema::Meta& meta,
                                 const schema::CrudFunc& read, const std::string& type_name,
                                 const std::string& failed, const base::Error& cause,
                                 const std::string& object);

// A delete whose outcome is unknown, settled by a lookup: `still_there` says whether the object
// is, or why looking failed. Gone is success, with a warning.
base::Status settleUnknownDelete(schema::ResourceData& data, const std::string& type_name,
                                 const std::string& failed, const base::Error& cause,
                                 const std::string& object, const base::Result<bool>& still_there);

// One create, update or delete of a record-set resource type, with the type's own parts.
struct RecordSetChange {
  const ksvrsdk::Client& client;
  const rRSetResource& record;
  schema::ResourceData& data;
  const schema::Meta& meta;
  // The type's read operation: writes the attributes from the service's record set, or clears
  // the identifier when the service no longer has it.
  schema::CrudFunc read;
  std::string type_name;  // "kestovar_tcpool", for log lines
  std::string failed;     // the type's prefix of this operation's errors, "create failed: "
};

// - create: the key is read first. A refusal leaves no identifier. Applied: the identifier is
//   set and the type's read runs. Unknown: a record set that was there before is left alone
//   (no identifier); one that is new and holds what was sent is taken, with a warning; a new
//   one holding something else is not taken; none at all keeps the identifier with an error,
//   so the host keeps the object (tainted) in case the create still lands.
// - update: applied or unknown, the object keeps its identifier and the read writes what the
//   service holds; an unknown outcome succeeds with a warning when the record set holds what
//   was sent, and fails otherwise.
// - delete: a record set already gone counts as deleted; an unknown outcome is settled by
//   looking the record set up.
base::Status createRecordSet(const RecordSetChange& change);
base::Status updateRecordSet(const RecordSetChange& change);
base::Status deleteRecordSet(const RecordSetChange& change);

// Whether `found` holds what `sent` asked for: every member of a sent object is in the found one
// with an equal value (the service may add members of its own); anything else must be equal.
bool holdsMembers(const nlohmann::json& found, const nlohmann::json& sent);

// Whether the record set `found` holds what `sent` asked for: the same TTL and records (in any
// order, TXT texts with or without quotes), and every member of the sent profile (the service
// may add its own), or no profile when none was sent.
bool holdsWhatWasSent(const ksvrsdk::RRSet& found, const ksvrsdk::RRSet& sent);

}  // namespace kestovar
