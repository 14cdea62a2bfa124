/*
 * Lets a test or benchmark inspect, seed and steer the running emulator through requests below
 * __admin. HandleAdmin picks a branch by method, path words and segment count; the handler it
 * calls checks the input, then changes or reads the shared State and sends the answer. Input that
 * fails a check gets a 400 answer, and a removal that finds nothing gets a 404. Handlers take no
 * lock, since they are called with the state's mutex held. Names from the path or body mostly pass
 * through NormalizeZone and QualifyName before they serve as keys, so that an insertion and a
 * later removal meet on the same key.
 */
#include "api.h"
#include "names.h"
#include "random_id.h"

namespace emulator {
namespace {

// Returns nothing, so a handler can answer and leave in one return statement. The handler must
// stop there, or a second answer would be written over the 400.
void sendBadInput(Response& res, const std::string& message) {
  SendError(res, 400, kInvalidInput, message);
}

// Parses the body and insists on an object; text that does not parse and valid JSON of another
// kind, such as [1], get the same message. An empty result means that the 400 has already been
// sent, so the caller just returns. Callers rely on the object type when they use find, value and
// the index operator.
std::optional<Json> objectBody(const Request& req, Response& res) {
  auto body = ParseJson(req.body);
  if (!body || !body->is_object()) {
    sendBadInput(res, "the body must be a JSON object");
    return std::nullopt;
  }
  return body;
}

// Empties what tests have put in or caused, while the directory goes back to its starting
// accounts. state.config is not touched, so a page size set through setConfig outlives a reset and
// has to be set back by its own request. A new member of State that tests can change needs a line
// here if it is to be cleared between tests.
void reset(State& state, Response& res) {
  state.store.Clear();
  state.directory.Reset();
  state.pool_items.Clear();
  state.tasks.Clear();
  state.log.Clear();
  state.faults.Clear();
  state.async = AsyncMode{};
  state.rate_limit = RateLimit{};
  state.auth.RevokeAll();
  state.stats = Stats{};
  SendNoContent(res);
}

void setRateLimit(State& state, const Request& req, Response& res) {
  auto body = objectBody(req, res);
  if (!body) return;
  std::string error;
  // Set gives its reason for a refusal through error, which becomes the text of the 400 answer.
  if (!state.rate_limit.Set(*body, error)) return sendBadInput(res, error);
  SendNoContent(res);
}

// Builds one JSON snapshot of the store, tasks, directory, pool items and probes. The store hands
// out pointers, which are read here while the state's mutex is held; the answer holds copies and
// keeps none of them.
void showStore(const State& state, Response& res) {
  Json rrsets = Json::array();
  for (const StoredRRSet* rrset : state.store.All()) {
    rrsets.push_back(Json{{"zone", rrset->zone},
                          {"ownerName", rrset->owner_name},
                          {"rrtype", rrset->rrtype},
                          {"ttl", rrset->ttl},
                          {"rdata", rrset->rdata},
                          {"profile", rrset->profile}});
  }
  Json tasks = Json::array();
  for (const Task& task : state.tasks.All()) tasks.push_back(TaskJson(task));
  Json probes = Json::array();
  for (const auto& [zone, owner_name, probe] : state.store.AllProbes()) {
    probes.push_back(Json{{"zone", zone}, {"ownerName", owner_name}, {"probe", probe->probe}});
  }
  SendJson(res, 200,
           Json{{"rrsets", std::move(rrsets)},
                {"tasks", std::move(tasks)},
                {"accounts", state.directory.Accounts()},
                {"dirgroups", state.directory.AllGroups()},
                {"pool_items", state.pool_items.All()},
                {"probes", std::move(probes)}});
}

// A record set in the admin store's form; nullopt after an error answer.
std::optional<StoredRRSet> adminRRSet(const Json& body, Response& res) {
  if (!body.is_object()) {
    sendBadInput(res, "a record set must be a JSON object");
    return std::nullopt;
  }
  // These three are read below with the index operator on a const object, which has no defined
  // result for a missing key, so presence and type have to be settled first.
  for (const char* key : {"zone", "ownerName", "rrtype"}) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string()) {
      sendBadInput(res, std::string(key) + " must be a string");
      return std::nullopt;
    }
  }
  // The values go in by position, so their order must follow StoredRRSet. The last three are
  // optional and stay JSON of whatever type was sent: a body with just the three names gets ttl 0,
  // an empty rdata array and a null profile.
  return StoredRRSet{NormalizeZone(body["zone"].get<std::string>()),
                     body["ownerName"].get<std::string>(),
                     body["rrtype"].get<std::string>(),
                     body.value("ttl", Json(0)),
                     body.value("rdata", Json::array()),
                     body.value("profile", Json(nullptr))};
}

// One record set, or an array of them (all or none are put), so that a benchmark can seed a
// large zone in a few requests.
void insertRRSets(State& state, const Request& req, Response& res) {
  auto body = ParseJson(req.body);
  if (!body || !(body->is_object() || body->is_array())) {
    return sendBadInput(res, "the body must be a JSON object or an array of objects");
  }
  // A single object is wrapped into an array of one, so the code below has one shape to deal with.
  // An empty array passes too: nothing is put and the answer is still a success.
  const Json items = body->is_array() ? std::move(*body) : Json::array({std::move(*body)});
  std::vector<StoredRRSet> rrsets;
  rrsets.reserve(items.size());
  // Converts the whole input before the store is touched. If the third of five items is bad,
  // adminRRSet has sent the 400 and the two good ones before it are dropped with the local vector.
  // Calling Put inside this loop would leave them in the store.
  for (const Json& item : items) {
    auto rrset = adminRRSet(item, res);
    if (!rrset) return;
    rrsets.push_back(std::move(*rrset));
  }
  for (StoredRRSet& rrset : rrsets) state.store.Put(std::move(rrset));
  SendNoContent(res);
}

// Takes the zone, type and name from segments 3 to 5, which exist because HandleAdmin calls this
// for exactly six segments.
void removeRRSet(State& state, const Segments& segments, Response& res) {
  const std::string zone = NormalizeZone(segments[3]);
  if (!state.store.Remove(zone, segments[4], QualifyName(segments[5], zone))) {
    SendErrorList(res, 404, kNotFound, "Data not found.");
    return;
  }
  // Reached only once the record set was found and removed, so that its alerts, events and
  // notifications do not stay behind. The key is ordered zone, name, type, while the path has the
  // type before the name.
  state.pool_items.RemoveRecord({zone, QualifyName(segments[5], zone), segments[4]});
  SendNoContent(res);
}

void insertAccount(State& state, const Request& req, Response& res) {
  auto body = objectBody(req, res);
  if (!body) return;
  const auto name = body->find("accountName");
  // The order of the tests matters: the iterator may be read only when it is not the end, and get
  // would throw on a value that is not a string.
  if (name == body->end() || !name->is_string() || name->get<std::string>().empty()) {
    return sendBadInput(res, "accountName must be a non-empty string");
  }
  // The name iterator points into the body, so it must not be used after this move.
  state.directory.PutAccount(std::move(*body));
  SendNoContent(res);
}

// An alert of a record set, which the service raises on its own: {"zone","rrtype","ownerName",
// "alert":{...}}, the owner name qualified as in the API.
void insertAlert(State& state, const Request& req, Response& res) {
  auto body = objectBody(req, res);
  if (!body) return;
  for (const char* key : {"zone", "ownerName", "rrtype"}) {
    auto it = body->find(key);
    if (it == body->end() || !it->is_string()) {
      return sendBadInput(res, std::string(key) + " must be a string");
    }
  }
  const auto alert = body->find("alert");
  if (alert == body->end() || !alert->is_object())
    return sendBadInput(res, "alert must be an object");
  const std::string zone = NormalizeZone((*body)["zone"].get<std::string>());
  // Built from the normalized zone and the qualified name, the same way as in removeRRSet, so
  // removing the record set takes its alerts along. No check is made here that the store holds
  // such a record set.
  const PoolRecordKey record{zone, QualifyName((*body)["ownerName"].get<std::string>(), zone),
                             (*body)["rrtype"].get<std::string>()};
  state.pool_items.Items(record, "alerts").push_back(*alert);
  SendNoContent(res);
}

// Puts a probe below a record set as given, so tests can hold what the API would not store
// (details left null, say); its "id" is kept, or a new one given.
void insertProbe(State& state, const Request& req, Response& res) {
  auto body = objectBody(req, res);
  if (!body) return;
  for (const char* key : {"zone", "ownerName"}) {
    auto it = body->find(key);
    if (it == body->end() || !it->is_string()) {
      return sendBadInput(res, std::string(key) + " must be a string");
    }
  }
  auto probe = body->find("probe");
  if (probe == body->end() || !probe->is_object())
    return sendBadInput(res, "probe must be an object");
  Json stored = *probe;
  // An id of another type counts as missing: {"id": 7} is replaced by a random string. From here
  // on the id can be read as a string, and it stands both inside the JSON and beside it in
  // StoredProbe.
  if (!stored.contains("id") || !stored["id"].is_string()) stored["id"] = RandomHex(8);
  const std::string zone = NormalizeZone((*body)["zone"].get<std::string>());
  const std::string name = QualifyName((*body)["ownerName"].get<std::string>(), zone);
  const std::string id = stored["id"].get<std::string>();
  // Removing first makes a second post with the same id replace the probe instead of adding a
  // twin. The result is ignored because for a new id there is nothing to remove.
  state.store.RemoveProbe(zone, name, id);
  state.store.AddProbe(zone, name, StoredProbe{id, std::move(stored)});
  SendNoContent(res);
}

// The path carries zone, owner name and probe id in segments 3 to 5, with no record type, as
// probes are keyed here by zone and name alone.
void removeProbe(State& state, const Segments& segments, Response& res) {
  const std::string zone = NormalizeZone(segments[3]);
  if (!state.store.RemoveProbe(zone, QualifyName(segments[4], zone), segments[5])) {
    SendErrorList(res, 404, kNotFound, "Data not found.");
    return;
  }
  SendNoContent(res);
}

void addFault(State& state, const Request& req, Response& res) {
  auto body = objectBody(req, res);
  if (!body) return;
  std::string error;
  auto fault = ParseFault(*body, error);
  if (!fault) return sendBadInput(res, error);
  // Faults are kept in the order they were added, and Take tries them in that order, so of two
  // that match a request the earlier one is used up first.
  state.faults.Add(std::move(*fault));
  SendNoContent(res);
}

void setAsync(State& state, const Request& req, Response& res) {
  auto body = objectBody(req, res);
  if (!body) return;
  // Works on a copy that is stored at the end, so a bad later member leaves the current mode
  // whole. Members that are left out keep their value: {"enabled": true} changes neither polls nor
  // final.
  AsyncMode mode = state.async;
  if (auto enabled = body->find("enabled"); enabled != body->end()) {
    if (!enabled->is_boolean()) return sendBadInput(res, "enabled must be a boolean");
    mode.enabled = enabled->get<bool>();
  }
  auto polls = IntMember(*body, "polls", mode.polls);
  if (!polls || *polls < 0) return sendBadInput(res, "polls must be a non-negative integer");
  mode.polls = *polls;
  if (auto final = body->find("final"); final != body->end()) {
    // The type test comes first because get would throw on a number or null.
    if (!final->is_string() || !IsTaskFinalStatus(final->get<std::string>())) {
      return sendBadInput(res, "final must be COMPLETE, ERROR or IN_PROCESS");
    }
    mode.final = final->get<std::string>();
  }
  state.async = mode;
  SendNoContent(res);
}

// Shared by the GET and PUT answers, so both show the configuration in the same form.
Json configJson(const Config& config) {
  return Json{{"page_size", config.page_size},
              {"token_lifetime", config.token_lifetime},
              {"probe_location", config.probe_location},
              {"rrtype_codes", config.rrtype_codes}};
}

// Changes just the members given and answers with the full resulting configuration, so the caller
// sees the values it left out as well.
void setConfig(State& state, const Request& req, Response& res) {
  auto body = objectBody(req, res);
  if (!body) return;
  // The current values serve as fallbacks: with a page size of 50, {"token_lifetime": 0} keeps 50
  // and makes tokens granted from then on never expire.
  auto page_size = IntMember(*body, "page_size", state.config.page_size);
  auto lifetime = IntMember(*body, "token_lifetime", state.config.token_lifetime);
  if (!page_size || *page_size < 1) return sendBadInput(res, "page_size must be positive");
  if (!lifetime || *lifetime < 0) return sendBadInput(res, "token_lifetime must be 0 or more");
  std::string location = state.config.probe_location;
  if (auto it = body->find("probe_location"); it != body->end()) {
    if (!it->is_string() || (*it != "id" && *it != "path" && *it != "url")) {
      return sendBadInput(res, "probe_location must be id, path or url");
    }
    location = it->get<std::string>();
  }
  bool codes = state.config.rrtype_codes;
  if (auto it = body->find("rrtype_codes"); it != body->end()) {
    if (!it->is_boolean()) return sendBadInput(res, "rrtype_codes must be true or false");
    codes = it->get<bool>();
  }
  // Nothing is written until each member has passed its check, so a 400 never leaves half of a
  // request applied.
  state.config.page_size = *page_size;
  state.config.token_lifetime = *lifetime;
  state.config.probe_location = location;
  state.config.rrtype_codes = codes;
  SendJson(res, 200, configJson(state.config));
}

}  // namespace

// A directional group in the admin store's form: {"account","kind":"geo"|"ip","group":{"name"…}}.
void insertGroup(State& state, const Request& req, Response& res) {
  auto body = objectBody(req, res);
  if (!body) return;
  // A missing member turns into null here, which then fails the type tests below, so absent and
  // wrongly typed members share one answer.
  const Json group = body->value("group", Json());
  const Json kind = body->value("kind", Json());
  // The object test on group must stand before the look at its name, because value throws on
  // anything but an object.
  if (!body->value("account", Json()).is_string() || (kind != "geo" && kind != "ip") ||
      !group.is_object() || !group.value("name", Json()).is_string()) {
    return sendBadInput(res,
                        "expected {\"account\", \"kind\": geo or ip, \"group\": {\"name\"...}}");
  }
  state.directory.PutGroup((*body)["account"], kind.get<std::string>(), group["name"], group);
  SendNoContent(res);
}

// An event or notification in the admin store's form: {"zone","ownerName","rrtype",
// "collection","item"}, added as given, the owner name qualified as in the API.
void insertPoolItem(State& state, const Request& req, Response& res) {
  auto body = objectBody(req, res);
  if (!body) return;
  for (const char* key : {"zone", "ownerName", "rrtype", "collection"}) {
    if (!body->value(key, Json()).is_string()) {
      return sendBadInput(res, std::string(key) + " must be a string");
    }
  }
  const std::string collection = (*body)["collection"];
  // The collection is checked before it is used as a key, so a misspelt one such as "event" is
  // refused instead of being stored under a name the removal would not accept.
  if (!IsPoolItemCollection(collection) || !body->value("item", Json()).is_object()) {
    return sendBadInput(res, "collection must be alerts, events or notifications, item an object");
  }
  const std::string zone = NormalizeZone((*body)["zone"].get<std::string>());
  const PoolRecordKey record{zone, QualifyName((*body)["ownerName"].get<std::string>(), zone),
                             (*body)["rrtype"].get<std::string>()};
  state.pool_items.Items(record, collection).push_back((*body)["item"]);
  SendNoContent(res);
}

// DELETE __admin/store/pool_items/{zone}/{type}/{name}/{collection}/{id}.
void removePoolItem(State& state, const Segments& segments, Response& res) {
  const std::string zone = NormalizeZone(segments[3]);
  const PoolRecordKey record{zone, QualifyName(segments[5], zone), segments[4]};
  // An unknown collection gets the same 404 as a missing item, and Remove is not called for it.
  if (!IsPoolItemCollection(segments[6]) ||
      !state.pool_items.Remove(record, segments[6], segments[7])) {
    return SendErrorList(res, 404, kNotFound, "Data not found.");
  }
  SendNoContent(res);
}

// Segment 0 is __admin, so n counts it too: DELETE __admin/store/rrsets/z1/A/www has six. Each
// branch fixes n before a handler indexes the segments, so a handler that reads a further segment
// needs a higher count here.
void HandleAdmin(State& state, const Request& req, const Segments& segments, Response& res) {
  const std::string& method = req.method;
  // Stays empty for a bare __admin path, which then matches no branch and ends at the unknown
  // endpoint answer.
  const std::string what = segments.size() > 1 ? segments[1] : std::string();
  const std::size_t n = segments.size();
  if (method == "POST" && what == "reset" && n == 2) return reset(state, res);
  if (method == "GET" && what == "store" && n == 2) return showStore(state, res);
  // The size test must come before segments[2], which would otherwise be read past the end for a
  // path of two segments.
  if (what == "store" && n >= 3 && segments[2] == "rrsets") {
    if (method == "POST" && n == 3) return insertRRSets(state, req, res);
    if (method == "DELETE" && n == 6) return removeRRSet(state, segments, res);
  }
  if (method == "DELETE" && what == "store" && n == 6 && segments[2] == "probes") {
    return removeProbe(state, segments, res);
  }
  if (method == "POST" && what == "store" && n == 3 && segments[2] == "probes") {
    return insertProbe(state, req, res);
  }
  if (method == "POST" && what == "store" && n == 3 && segments[2] == "accounts") {
    return insertAccount(state, req, res);
  }
  if (method == "POST" && what == "store" && n == 3 && segments[2] == "alerts") {
    return insertAlert(state, req, res);
  }
  if (what == "store" && n >= 3 && segments[2] == "dirgroups") {
    if (method == "POST" && n == 3) return insertGroup(state, req, res);
    // Segments 3 to 5 are account, kind and name, passed on as they stand.
    if (method == "DELETE" && n == 6) {
      if (!state.directory.RemoveGroup(segments[3], segments[4], segments[5])) {
        return SendErrorList(res, 404, kNotFound, "Group not found.");
      }
      return SendNoContent(res);
    }
  }
  if (what == "store" && n >= 3 && segments[2] == "pool_items") {
    if (method == "POST" && n == 3) return insertPoolItem(state, req, res);
    if (method == "DELETE" && n == 8) return removePoolItem(state, segments, res);
  }
  if (what == "requests" && n == 2) {
    if (method == "GET") return SendJson(res, 200, state.log.Entries());
    if (method == "DELETE") {
      state.log.Clear();
      return SendNoContent(res);
    }
  }
  if (method == "GET" && what == "stats" && n == 2) {
    return SendJson(
        res, 200,
        Json{{"token_grants", state.stats.token_grants}, {"requests", state.stats.requests}});
  }
  // RevokeAll also empties the list of grants, so a later GET of tokens shows just those granted
  // since.
  if (method == "DELETE" && what == "tokens" && n == 2) {
    state.auth.RevokeAll();
    return SendNoContent(res);
  }
  if (method == "GET" && what == "tokens" && n == 2) {
    Json tokens = Json::array();
    // Lists grants, not valid tokens: one that has run out still appears until the next RevokeAll.
    for (const Grant& grant : state.auth.Granted()) {
      tokens.push_back(
          Json{{"access_token", grant.access_token}, {"refresh_token", grant.refresh_token}});
    }
    return SendJson(res, 200, tokens);
  }
  if (what == "faults" && n == 2) {
    if (method == "POST") return addFault(state, req, res);
    if (method == "DELETE") {
      state.faults.Clear();
      return SendNoContent(res);
    }
  }
  if (method == "PUT" && what == "async" && n == 2) return setAsync(state, req, res);
  if (method == "POST" && what == "tasks" && n == 3 && segments[2] == "finish") {
    state.tasks.FinishUnfinished();
    return SendNoContent(res);
  }
  if (what == "ratelimit" && n == 2) {
    if (method == "PUT") return setRateLimit(state, req, res);
    if (method == "GET") return SendJson(res, 200, state.rate_limit.ToJson());
  }
  if (what == "config" && n == 2) {
    if (method == "PUT") return setConfig(state, req, res);
    if (method == "GET") return SendJson(res, 200, configJson(state.config));
  }
  // Also reached when the path is known but the method or the segment count is not, such as PUT on
  // stats.
  SendUnknownEndpoint(req, res);
}

}  // namespace emulator
