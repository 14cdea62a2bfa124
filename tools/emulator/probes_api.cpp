// v1/zones/{zone}/rrsets/{type}/{name}/probes[/{id}]: the probes of an "A" record set.
#include <algorithm>

#include "api.h"
#include "names.h"
#include "random_id.h"

namespace emulator {
namespace {

// The record set and probe a path addresses, filled once by HandleProbes. The type is left out
// because paths of a type other than "A" are refused before a target is used.
struct ProbeTarget {
  std::string zone;
  std::string name;  // qualified
  std::string id;    // empty for the collection
};

bool isStrings(const Json& value) {
  // An empty array passes, as all_of is true when there is nothing to test.
  return value.is_array() &&
         std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_string(); });
}

// The details the service fills in for a probe sent without any.
Json defaultDetails(const std::string& type) {
  // The type is compared exactly, so "ping" gets the general default of empty limits and not the
  // PING members.
  if (type == "PING") return Json{{"packets", 3}, {"packetSize", 56}, {"limits", Json::object()}};
  if (type == "HTTP") return Json{{"transactions", Json::array()}};
  return Json{{"limits", Json::object()}};
}

// What is wrong with the details of a probe of `type`; empty when nothing is.
std::string detailsProblem(const std::string& type, const Json& details) {
  if (!details.is_object()) return "details must be an object or null";
  // Missing and null limits are both accepted; what the limits object contains is not examined.
  if (auto limits = details.find("limits"); limits != details.end() && !limits->is_null()) {
    if (!limits->is_object()) return "details.limits must be an object";
  }
  if (type == "HTTP") {
    auto transactions = details.find("transactions");
    if (transactions != details.end() && !transactions->is_null() && !transactions->is_array()) {
      return "details.transactions must be a list";
    }
  }
  // These two are checked for all types, not just PING, because unlike "transactions" the test
  // does not depend on the type.
  for (const char* key : {"packets", "packetSize"}) {
    if (details.contains(key) && !IntMember(details, key, 0)) {
      return std::string("details.") + key + " must be an integer";
    }
  }
  return "";
}

// The probe of a create or replace body with id `id`; nullopt after an error answer.
std::optional<Json> parseProbe(const Request& req, const std::string& id, Response& res) {
  auto body = ParseJson(req.body);
  if (!body || !body->is_object()) {
    SendError(res, 400, kInvalidInput, "the body must be a JSON object");
    return std::nullopt;
  }
  // Gives null for a member that was left out, so below a missing member and an explicit null are
  // treated alike.
  auto member = [&](const char* key) { return body->value(key, Json(nullptr)); };
  const Json type = member("type");
  const Json interval = member("interval");
  const Json agents = member("agents");
  const Json pool_record = member("poolRecord");
  auto threshold = IntMember(*body, "threshold", 0);
  std::string problem;
  // The chain stops at the first fault, so a body with several wrong members is answered with one
  // message, in the order of these tests.
  if (!type.is_string() || type.get<std::string>().empty()) {
    problem = "type must be a non-empty string";
  } else if (!interval.is_string()) {
    problem = "interval must be a string";
  } else if (!agents.is_null() && !isStrings(agents)) {
    problem = "agents must be a list of strings";
  } else if (!threshold) {
    problem = "threshold must be an integer";
  } else if (!pool_record.is_null() && !pool_record.is_string()) {
    problem = "poolRecord must be a string";
  }
  Json details = member("details");
  // The get<std::string>() calls here and below would throw on a type that is not a string. An
  // empty `problem` shows that the type was checked, so keep both conditions in front.
  if (problem.empty() && details.is_null()) details = defaultDetails(type.get<std::string>());
  if (problem.empty()) problem = detailsProblem(type.get<std::string>(), details);
  if (!problem.empty()) {
    SendError(res, 400, kInvalidInput, problem);
    return std::nullopt;
  }
  // The probe is built member by member instead of storing the body, so unknown members and an
  // "id" sent by the client are dropped.
  Json probe{{"id", id}};
  // A null or empty pool record is left out of the probe, so reading it back shows no "poolRecord"
  // member.
  if (pool_record.is_string() && !pool_record.get<std::string>().empty()) {
    probe["poolRecord"] = pool_record;
  }
  probe["type"] = type;
  probe["interval"] = interval;
  probe["agents"] = agents.is_null() ? Json::array() : agents;
  probe["threshold"] = *threshold;
  probe["details"] = std::move(details);
  return probe;
}

bool matches(const Json& probe, const std::string& query) {
  if (query.empty()) return true;
  for (const char* key : {"id", "type"}) {
    // Reads both members without checking that they exist, so a stored probe must have "id" and
    // "type" as strings. parseProbe ensures this for the probes it builds.
    if (probe[key].get<std::string>().find(query) != std::string::npos) return true;
  }
  return false;
}

void listProbes(State& state, const Request& req, const ProbeTarget& target, Response& res) {
  const std::string query = req.Param("query");
  Json probes = Json::array();
  for (const StoredProbe& p : state.store.ProbesOf(target.zone, target.name)) {
    if (matches(p.probe, query)) probes.push_back(p.probe);
  }
  // Taken before `probes` is moved into the answer. The list is not paged: all matches are sent,
  // so the total and the returned count are the same number and the offset is 0.
  const auto count = static_cast<std::int64_t>(probes.size());
  SendJson(res, 200,
           Json{{"probes", std::move(probes)},
                {"queryInfo", QueryInfoJson(query, req.Param("sort"), state.config.page_size)},
                {"resultInfo", ResultInfoJson(count, 0, count)}});
}

void createProbe(State& state, const Request& req, const ProbeTarget& target, Response& res) {
  // Eight random bytes give 16 hex digits. The id goes both into the probe's JSON and into
  // StoredProbe, which FindProbe and RemoveProbe are asked for by id.
  const std::string id = RandomHex(8);
  auto probe = parseProbe(req, id, res);
  if (!probe) return;
  state.store.AddProbe(target.zone, target.name, StoredProbe{id, std::move(*probe)});
  SendJson(res, 201, Json{{"message", "Successful"}});
  const std::string path =
      "/v1/zones/" + target.zone + "/rrsets/A/" + target.name + "/probes/" + id;
  // The setting chooses the form of the Location header: "path" sends the path, "url" puts the
  // scheme and the request's Host in front of it, and any other value sends the bare id.
  if (state.config.probe_location == "path") {
    res.SetHeader("Location", path);
  } else if (state.config.probe_location == "url") {
    res.SetHeader("Location", "http://" + req.Header("Host") + path);
  } else {
    res.SetHeader("Location", id);
  }
}

void handleOne(State& state, const Request& req, const ProbeTarget& target, Response& res) {
  StoredProbe* stored = state.store.FindProbe(target.zone, target.name, target.id);
  if (stored == nullptr) return SendNotFound(res, "Data");
  if (req.method == "GET") return SendJson(res, 200, stored->probe);
  if (req.method == "PUT") {
    // The id comes from the path, so a replace cannot rename the probe. The rest is built from the
    // body alone: agents left out become an empty list and do not keep their old value. On a bad
    // body the stored probe stays unchanged.
    auto probe = parseProbe(req, target.id, res);
    if (!probe) return;
    stored->probe = std::move(*probe);
    return SendJson(res, 200, Json{{"message", "Successful"}});
  }
  if (req.method == "DELETE") {
    state.store.RemoveProbe(target.zone, target.name, target.id);
    return SendNoContent(res);
  }
  SendUnknownEndpoint(req, res);
}

}  // namespace

void HandleProbes(State& state, const Request& req, const Segments& segments, Response& res) {
  if (segments.size() != 7 && segments.size() != 8) return SendUnknownEndpoint(req, res);
  ProbeTarget target;
  target.zone = NormalizeZone(segments[2]);
  // The name is qualified with the normalized zone, so target.zone has to be set first.
  target.name = QualifyName(segments[5], target.zone);
  if (segments.size() == 8) target.id = segments[7];
  // Probes hang below "A" record sets only.
  if (segments[4] != "A" || state.store.Find(target.zone, "A", target.name) == nullptr) {
    return SendNotFound(res, "Data");
  }
  // An eighth segment is the probe id; with seven the path names the collection, which can be
  // listed or added to.
  if (segments.size() == 8) return handleOne(state, req, target, res);
  if (req.method == "GET") return listProbes(state, req, target, res);
  if (req.method == "POST") return createProbe(state, req, target, res);
  SendUnknownEndpoint(req, res);
}

}  // namespace emulator
