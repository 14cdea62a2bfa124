/*
 * Answers the emulator's account requests: listing accounts, reading or deleting one, and managing
 * the geo and IP groups below an account. HandleAccounts chooses the handler by the number of path
 * segments and checks that the account exists before it passes on a group request. The handlers
 * work on the directory held in the shared state, and each returns as soon as an error has been
 * answered.
 */
#include <algorithm>

#include "api.h"

namespace emulator {
namespace {

bool isStringList(const Json& value) {
  // An empty list passes, so a group may have no members.
  return value.is_array() &&
         std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_string(); });
}

// An IP group's "ips": null or a list of objects whose members start, end, cidr and address, when
// present, are strings.
bool isAddressList(const Json& value) {
  // Null fails here; parseGroup has already replaced it with an empty list.
  if (!value.is_array()) return false;
  for (const Json& entry : value) {
    if (!entry.is_object()) return false;
    for (const char* key : {"start", "end", "cidr", "address"}) {
      const auto it = entry.find(key);
      // A member may be absent, but one that is present as null is refused. Members with other
      // names are not looked at.
      if (it != entry.end() && !it->is_string()) return false;
    }
  }
  return true;
}

// The group of a create or replace body, named by the path; nullopt after an error answer.
std::optional<Json> parseGroup(const Request& req, const std::string& kind, const std::string& name,
                               Response& res) {
  auto body = ParseJson(req.body);
  if (!body || !body->is_object()) {
    SendError(res, 400, kInvalidInput, "the body must be a JSON object");
    return std::nullopt;
  }
  const auto description = body->find("description");
  if (description != body->end() && !description->is_null() && !description->is_string()) {
    SendError(res, 400, kInvalidInput, "description must be a string");
    return std::nullopt;
  }
  const char* list = kind == "geo" ? "codes" : "ips";
  // value() uses its fallback only when the key is absent. An explicit null comes back as null, so
  // the next line is needed to treat both alike.
  Json members = body->value(list, Json::array());
  if (members.is_null()) members = Json::array();
  if (kind == "geo" ? !isStringList(members) : !isAddressList(members)) {
    SendError(res, 400, kInvalidInput,
              kind == "geo" ? "codes must be a list of strings"
                            : "ips must be a list of objects with string members");
    return std::nullopt;
  }
  // Built afresh instead of storing the body: the name comes from the path even if the body gives
  // another, unknown members are dropped, and a missing or null description becomes an empty
  // string.
  return Json{{"name", name},
              {"description", description != body->end() && description->is_string()
                                  ? description->get<std::string>()
                                  : std::string()},
              {list, std::move(members)}};
}

void listGroups(State& state, const Request& req, const std::string& account,
                const std::string& kind, Response& res) {
  const auto offset = OffsetOrBadRequest(req, res);
  if (!offset) return;
  const std::string query = req.Param("query");
  // Pointers into the directory, so that only the groups on the requested page are copied.
  std::vector<const Json*> matches;
  for (const Json* group : state.directory.Groups(account, kind)) {
    // The query matches anywhere in the name and is case-sensitive; an empty one matches every
    // group.
    if (query.empty() || (*group)["name"].get<std::string>().find(query) != std::string::npos) {
      matches.push_back(group);
    }
  }
  // Counted after the filter but before the page is cut out, so the answer tells how many groups
  // match in all.
  const auto total = static_cast<std::int64_t>(matches.size());
  const PageSlice slice = SliceOf(total, *offset, state.config.page_size);
  Json groups = Json::array();
  for (std::int64_t i = slice.first; i < slice.last; ++i) groups.push_back(*matches[i]);
  SendJson(res, 200,
           Json{{"zoneName", account},
                {kind == "geo" ? "geoGroups" : "ipGroups", std::move(groups)},
                {"queryInfo", QueryInfoJson(query, req.Param("sort"), state.config.page_size)},
                {"resultInfo", ResultInfoJson(total, *offset, slice.last - slice.first)}});
}

void handleGroup(State& state, const Request& req, const std::string& account,
                 const std::string& kind, const std::string& name, Response& res) {
  // Looked up once for all methods: GET answers with it, POST needs it to be absent and PUT needs
  // it to be present.
  const Json* group = state.directory.Group(account, kind, name);
  const std::string what = kind == "geo" ? "Geo group" : "IP group";
  if (req.method == "GET") {
    if (group == nullptr) return SendNotFound(res, what);
    return SendJson(res, 200, *group);
  }
  if (req.method == "DELETE") {
    if (!state.directory.RemoveGroup(account, kind, name)) return SendNotFound(res, what);
    return SendNoContent(res);
  }
  if (req.method != "POST" && req.method != "PUT") return SendUnknownEndpoint(req, res);
  // Existence is checked before the body is parsed, so a POST for an existing group answers that
  // it exists even if its body is malformed.
  if (req.method == "POST" && group != nullptr) {
    return SendErrorList(res, 400, kAlreadyExists, what + " " + name + " already exists.");
  }
  if (req.method == "PUT" && group == nullptr) return SendNotFound(res, what);
  auto parsed = parseGroup(req, kind, name, res);
  if (!parsed) return;
  // Creates and replaces alike; the checks above are what keep POST from overwriting and PUT from
  // creating.
  state.directory.PutGroup(account, kind, name, std::move(*parsed));
  SendJson(res, req.method == "POST" ? 201 : 200, Json{{"message", "Successful"}});
}

void listAccounts(State& state, Response& res) {
  Json accounts = Json::array();
  for (Json& account : state.directory.Accounts()) accounts.push_back(std::move(account));
  // Must be taken before the list is moved into the answer below.
  const auto total = static_cast<std::int64_t>(accounts.size());
  SendJson(
      res, 200,
      Json{{"accounts", std::move(accounts)}, {"resultInfo", ResultInfoJson(total, 0, total)}});
}

void handleAccount(State& state, const Request& req, const std::string& name, Response& res) {
  if (req.method == "GET") {
    Json account = state.directory.Account(name);
    // The directory reports an unknown account as a null value.
    if (account.is_null()) return SendNotFound(res, "Account");
    return SendJson(res, 200, account);
  }
  if (req.method == "DELETE") {
    if (!state.directory.RemoveAccount(name)) return SendNotFound(res, "Account");
    return SendNoContent(res);
  }
  SendUnknownEndpoint(req, res);
}

}  // namespace

// Needs at least two segments. The account is segment 2, followed by "dirgroups", the kind and the
// group's name: with "acme", "dirgroups", "geo", "eu" there are six segments, and handleGroup gets
// the kind geo and the name eu.
void HandleAccounts(State& state, const Request& req, const Segments& segments, Response& res) {
  const std::size_t n = segments.size();
  if (n == 2) {
    if (req.method != "GET") return SendUnknownEndpoint(req, res);
    return listAccounts(state, res);
  }
  if (n == 3) return handleAccount(state, req, segments[2], res);
  const bool groups_path = n <= 6 && segments[3] == "dirgroups";
  // With four segments there is no segment 4, so n < 5 has to be tested before the kind is read.
  if (!groups_path || n < 5 || (segments[4] != "geo" && segments[4] != "ip")) {
    return SendUnknownEndpoint(req, res);
  }
  const std::string& account = segments[2];
  const std::string& kind = segments[4];
  // Checked before any group, so an unknown account is reported as such and not as an empty list
  // or a missing group.
  if (state.directory.Account(account).is_null()) return SendNotFound(res, "Account");
  if (n == 5) {
    if (req.method != "GET") return SendUnknownEndpoint(req, res);
    return listGroups(state, req, account, kind, res);
  }
  handleGroup(state, req, account, kind, segments[5], res);
}

}  // namespace emulator
