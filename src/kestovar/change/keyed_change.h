// The change engine's survey of an object that a create names itself, so that its key is known
// before the request: account-level directional groups (by account and name), notifications (by
// pool record set and address), and the update and delete of an event (by its identifier).
#pragma once

#include <vector>

#include "kestovar/change/change_engine.h"
#include "ksvrsdk/found.h"
#include "ksvrsdk/request_error.h"

namespace kestovar {

// What a lookup of one object found: nothing on the service's not-found answer, an error on any
// other failure, else the object (`id`) with whether `as_sent` says it holds what was sent.
template <class T, class AsSent>
Survey KeyedSurveyOf(const ksvrsdk::Found<T>& found, const std::string& id, AsSent as_sent) {
  if (!found.outcome.ok()) {
    if (ksvrsdk::IsNotFound(found.outcome.error())) return std::vector<Candidate>{};
    return found.outcome.error();
  }
  return std::vector<Candidate>{{id, as_sent(found.item)}};
}

}  // namespace kestovar
