/*
 * Lists, creates, replaces and deletes record sets in state.store. HandleRRSets turns the path
 * into a target and picks the function by method; a GET may name a zone, a type or a single owner
 * name, while a change needs the full path. Create and replace both build the new record set with
 * parseBody and store it after the whole body has been accepted. The router must have checked that
 * the path has at least four segments, and must hold state.mu.
 */
#include <algorithm>

#include "api.h"
#include "names.h"
#include "profile_check.h"

namespace emulator {
namespace {

struct RRSetTarget {
  std::string zone;
  std::string type;
  std::string name;  // qualified; empty when the path names none
};

RRSetTarget targetOf(const Segments& segments) {
  RRSetTarget target;
  // The zone comes first because the owner name is qualified with it. Type and name stay empty
  // when the path ends early, and listRRSets passes them to Select like that.
  target.zone = NormalizeZone(segments[2]);
  if (segments.size() > 4) target.type = segments[4];
  if (segments.size() > 5) target.name = QualifyName(segments[5], target.zone);
  return target;
}

void listRRSets(State& state, const Request& req, const RRSetTarget& target, Response& res) {
  const auto offset = OffsetParam(req);
  if (!offset) {
    SendError(res, 400, kInvalidInput, "offset must be a non-negative integer");
    return;
  }
  const auto matches = state.store.Select(target.zone, target.type, target.name);
  // No match at all is a 404, whereas an offset past the last match gives 200 with an empty list.
  if (matches.empty()) {
    SendNotFound(res, "Data");
    return;
  }
  const auto total = static_cast<std::int64_t>(matches.size());
  // Clamping keeps the indexes within `matches`. With 250 matches, a page size of 100 and offset
  // 200, first is 200 and last is 250, so 50 are returned; offset 400 makes both 250. "resultInfo"
  // still reports the offset as asked.
  const std::int64_t first = std::min(*offset, total);
  const std::int64_t last = std::min(total, first + state.config.page_size);
  Json rrsets = Json::array();
  for (std::int64_t i = first; i < last; ++i)
    rrsets.push_back(RRSetJson(*matches[i], state.config.rrtype_codes));
  SendJson(res, 200,
           Json{{"zoneName", target.zone},
                {"rrsets", std::move(rrsets)},
                {"queryInfo", QueryInfoJson("", "", state.config.page_size)},
                {"resultInfo", ResultInfoJson(total, *offset, last - first)}});
}

// The record set of a create or replace body; nullopt after an error answer.
std::optional<StoredRRSet> parseBody(const State& state, const Request& req,
                                     const RRSetTarget& target, Response& res) {
  auto body = ParseJson(req.body);
  if (!body || !body->is_object()) {
    SendError(res, 400, kInvalidInput, "the body must be a JSON object");
    return std::nullopt;
  }
  // Zone, name and type come from the path; members of the same meaning in the body are not read.
  // The two nulls stand for rdata and profile until the body supplies them.
  StoredRRSet rrset{target.zone, target.name, target.type, 0, nullptr, nullptr};
  auto ttl = IntMember(*body, "ttl", 0);
  if (!ttl) {
    SendError(res, 400, kInvalidInput, "ttl must be an integer");
    return std::nullopt;
  }
  rrset.ttl = *ttl;
  if (auto rdata = body->find("rdata"); rdata != body->end()) {
    const bool strings =
        rdata->is_array() &&
        std::all_of(rdata->begin(), rdata->end(), [](const Json& v) { return v.is_string(); });
    // Null is accepted and stored as null, the same as leaving "rdata" out.
    if (!rdata->is_null() && !strings) {
      SendError(res, 400, kInvalidInput, "rdata must be a list of strings");
      return std::nullopt;
    }
    rrset.rdata = *rdata;
  }
  if (auto profile = body->find("profile"); profile != body->end() && !profile->is_null()) {
    // The profile is checked against the rdata of the same body, so rdata has to be read before
    // this point.
    const std::string problem = CheckProfile(*profile, rrset.rdata, state.config.schema_host);
    if (!problem.empty()) {
      SendError(res, 400, kInvalidInput, problem);
      return std::nullopt;
    }
    rrset.profile = *profile;
  }
  return rrset;
}

void createRRSet(State& state, const Request& req, const RRSetTarget& target, Response& res) {
  // Tested before the body is parsed, so a duplicate is reported as such even when its body is
  // invalid.
  if (state.store.Find(target.zone, target.type, target.name) != nullptr) {
    SendErrorList(res, 400, kAlreadyExists,
                  "Resource Record of type " + target.type +
                      " with these attributes already exists in the system.");
    return;
  }
  auto rrset = parseBody(state, req, target, res);
  if (!rrset) return;
  state.store.Put(std::move(*rrset));
  SendJson(res, 201, Json{{"message", "Successful"}});
}

void replace(State& state, const Request& req, const RRSetTarget& target, Response& res) {
  if (state.store.Find(target.zone, target.type, target.name) == nullptr) {
    SendNotFound(res, "Data");
    return;
  }
  // Built from this body alone, with nothing merged from the old record set: a profile left out of
  // the PUT ends up null. Pool items of the record set are not touched.
  auto rrset = parseBody(state, req, target, res);
  if (!rrset) return;
  state.store.Put(std::move(*rrset));
  SendJson(res, 200, Json{{"message", "Successful"}});
}

void remove(State& state, const RRSetTarget& target, Response& res) {
  if (!state.store.Remove(target.zone, target.type, target.name)) {
    SendNotFound(res, "Data");
    return;
  }
  // Without this, a record set created later under the same key would show the old alerts, events
  // and notifications. The key order is zone, name, type, unlike the store call above.
  state.pool_items.RemoveRecord({target.zone, target.name, target.type});
  SendNoContent(res);
}

}  // namespace

void HandleRRSets(State& state, const Request& req, const Segments& segments, Response& res) {
  if (segments.size() > 6) {
    SendUnknownEndpoint(req, res);
    return;
  }
  const RRSetTarget target = targetOf(segments);
  if (req.method == "GET") {
    listRRSets(state, req, target, res);
    return;
  }
  // Six segments means that both type and owner name are present, so target.name was filled from
  // the path before anything is changed.
  if (segments.size() != 6) {
    SendUnknownEndpoint(req, res);
    return;
  }
  if (req.method == "POST") {
    createRRSet(state, req, target, res);
  } else if (req.method == "PUT") {
    replace(state, req, target, res);
  } else if (req.method == "DELETE") {
    remove(state, target, res);
  } else {
    SendUnknownEndpoint(req, res);
  }
}

}  // namespace emulator
