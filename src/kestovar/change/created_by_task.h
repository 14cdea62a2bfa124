// The service's task of a create whose outcome was unknown, asked again later: its result names
// the object that create made, so another writer's object that looks alike is never taken for it.
// An object kept unconfirmed by CreateServiceNamed is settled by that task while the service
// knows it, else by the claim rule over what its place holds now.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "kestovar/change/change_engine.h"
#include "ksvrsdk/ksvrsdk.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

// What the task of a create says now.
struct TaskFinding {
  enum class Kind {
    kNotKnown,  // the service no longer knows the task, or its result names nothing usable
    kRunning,   // not finished: the create may still be carried out
    kRefused,   // failed, or its result is a refusal: nothing was made
    kMade,      // finished: `name` is what the create made
  };
  Kind kind = Kind::kNotKnown;
  std::string name;
};

// Asks the service for task `task` and, once it is finished, for its result, of which `named`
// (the create's own, over an applied answer) gives the object's name. An error when either could
// not be read.
base::Result<TaskFinding> FindByTask(
    const ksvrsdk::Client& client, const std::string& task,
    const std::function<base::Result<std::string>(const ksvrsdk::Outcome&)>& named);

// A type's parts for settling an object kept unconfirmed.
struct UnconfirmedParts {
  std::string noun;             // "event"
  std::string place;            // "the events of zones/zone1./rrsets/A/app"
  std::string seen_before_key;  // as given to CreateServiceNamed
  std::function<base::Result<std::string>(const ksvrsdk::Outcome&)> named;  // as there
  // What the place holds now, each with whether it holds what was sent.
  std::function<Survey()> survey;
  // The identifiers of several candidates as the type's texts list them.
  std::function<std::string(const std::vector<std::string>&)> listed;
};

// What settles an unconfirmed object.
struct Unconfirmed {
  Claim claim;           // kOurs: the object its create made (ids[0])
  bool running = false;  // its task has not finished: nothing is taken yet
  bool refused = false;  // its task made nothing
  // Neither a delete nor a create may follow: the object its create made is not known yet.
  bool Undecided() const { return running || claim.kind == Claim::Kind::kSeveral; }
};

// Settles the unconfirmed object of `data`. An error when its task or its place could not be
// read; the survey's not-found answer comes back unchanged (the place is gone, and the object
// with it).
base::Result<Unconfirmed> SettleUnconfirmed(const ksvrsdk::Client& client,
                                            const schema::ResourceData& data,
                                            const UnconfirmedParts& parts);

// Why an undecided object is not known yet, and what the user can do.
std::string NotKnownYet(const schema::ResourceData& data, const UnconfirmedParts& parts,
                        const Unconfirmed& settled);

}  // namespace kestovar
