/*
 * Serves the items kept below a pool record set: it lists alerts, events and notifications, and
 * creates, reads, replaces and deletes events and notifications. The router asks IsPoolItemsPath
 * first, and HandlePoolItems relies on that test when it indexes the segments. It builds the
 * record key, refuses a record set the store lacks, then passes on to the list, create or
 * single-item function. Bodies go through parseItem before state.pool_items is changed, so a
 * refused body leaves the stored items as they were. Raw pointers into the item vectors are held
 * without locking here, so the caller must hold state.mu.
 */
#include <algorithm>

#include "api.h"
#include "names.h"
#include "random_id.h"

namespace emulator {
namespace {

std::string singular(const std::string& collection) {
  return collection == "events"          ? "Event"
         : collection == "notifications" ? "Notification"
                                         : "Alert";
}

// Members of an event or notification body that must be text when present.
bool hasTextMembers(const Json& body, std::initializer_list<const char*> keys) {
  // A missing or null member passes, and members outside `keys` are not looked at: {"start": null,
  // "x": 5} is accepted for an event, {"start": 5} is not.
  return std::all_of(keys.begin(), keys.end(), [&](const char* key) {
    const auto it = body.find(key);
    return it == body.end() || it->is_null() || it->is_string();
  });
}

// A notification's "poolRecords": null or a list of objects whose "notification" is an object of
// booleans.
bool isPoolRecordList(const Json& value) {
  if (value.is_null()) return true;
  if (!value.is_array()) return false;
  for (const Json& entry : value) {
    if (!entry.is_object() || !hasTextMembers(entry, {"poolRecord"})) return false;
    const auto notification = entry.find("notification");
    // An entry without flags is complete as it stands, so the check moves on to the next entry
    // instead of refusing the list.
    if (notification == entry.end() || notification->is_null()) continue;
    if (!notification->is_object()) return false;
    for (const auto& [key, flag] : notification->items()) {
      if (!flag.is_boolean()) return false;
    }
  }
  return true;
}

// The item of a create or replace body, named by `id`; nullopt after an error answer.
std::optional<Json> parseItem(const Request& req, const std::string& collection,
                              const std::string& id, Response& res) {
  // `collection` must be "events" or "notifications": alerts have no id member to write below. The
  // id set there replaces one sent in the body, so the stored item agrees with its path or
  // Location.
  auto body = ParseJson(req.body);
  if (!body || !body->is_object()) {
    SendError(res, 400, kInvalidInput, "the body must be a JSON object");
    return std::nullopt;
  }
  // A missing "poolRecords" is read as null, which isPoolRecordList accepts, so {} is a valid
  // notification body.
  const bool valid =
      collection == "events"
          ? hasTextMembers(*body, {"poolRecord", "type", "start", "repeat", "end", "notify"})
          : isPoolRecordList(body->value("poolRecords", Json(nullptr)));
  if (!valid) {
    SendError(res, 400, kInvalidInput,
              collection == "events"
                  ? "poolRecord, type, start, repeat, end and notify must be strings"
                  : "poolRecords must be a list of {poolRecord, notification} objects");
    return std::nullopt;
  }
  (*body)[PoolItemIdMember(collection)] = id;
  return body;
}

void listPoolItems(State& state, const Request& req, const PoolRecordKey& record,
                   const std::string& collection, Response& res) {
  const auto offset = OffsetOrBadRequest(req, res);
  if (!offset) return;
  const std::string query = req.Param("query");
  const char* id_member = PoolItemIdMember(collection);
  std::vector<const Json*> matches;
  for (const Json& item : state.pool_items.Items(record, collection)) {
    // Alerts have no id member, so a non-empty query matches none of them. For the others it is a
    // substring test: "a1" finds the id "7fa1".
    if (query.empty() ||
        (id_member != nullptr && item.value(id_member, "").find(query) != std::string::npos)) {
      matches.push_back(&item);
    }
  }
  // Counted after the filter, so the offset and the total in "resultInfo" refer to matching items,
  // not to the whole collection.
  const auto total = static_cast<std::int64_t>(matches.size());
  const PageSlice slice = SliceOf(total, *offset, state.config.page_size);
  Json items = Json::array();
  for (std::int64_t i = slice.first; i < slice.last; ++i) items.push_back(*matches[i]);
  SendJson(res, 200,
           Json{{collection, std::move(items)},
                {"queryInfo", QueryInfoJson(query, req.Param("sort"), state.config.page_size)},
                {"resultInfo", ResultInfoJson(total, *offset, slice.last - slice.first)}});
}

void createEvent(State& state, const Request& req, const PoolRecordKey& record, Response& res) {
  const std::string id = RandomHex(8);
  auto event = parseItem(req, "events", id, res);
  if (!event) return;
  state.pool_items.Items(record, "events").push_back(std::move(*event));
  // Built on the path as sent, so the client gets back its own spelling of the zone and owner
  // name, followed by the 16 hex digits of the 8 random bytes.
  res.SetHeader("Location", RawPath(req) + "/" + id);
  SendJson(res, 201, Json{{"message", "Successful"}});
}

void handleItem(State& state, const Request& req, const PoolRecordKey& record,
                const std::string& collection, const std::string& id, Response& res) {
  // A null result is not an error yet: GET, DELETE and PUT need the item to exist, while POST
  // needs it to be absent.
  Json* item = state.pool_items.Find(record, collection, id);
  const std::string what = singular(collection);
  if (req.method == "GET") {
    if (item == nullptr) return SendNotFound(res, what);
    return SendJson(res, 200, *item);
  }
  if (req.method == "DELETE") {
    if (!state.pool_items.Remove(record, collection, id)) return SendNotFound(res, what);
    return SendNoContent(res);
  }
  // A notification is created under the id in its path. Event ids are made by createEvent, so a
  // POST to a single event is an unknown endpoint.
  const bool create = req.method == "POST" && collection == "notifications";
  if (!create && req.method != "PUT") return SendUnknownEndpoint(req, res);
  if (create && item != nullptr) {
    return SendErrorList(res, 400, kAlreadyExists, what + " for " + id + " already exists.");
  }
  if (!create && item == nullptr) return SendNotFound(res, what);
  // parseItem does not touch the pool items, so `item` still points at the stored entry when it is
  // overwritten below.
  auto parsed = parseItem(req, collection, id, res);
  if (!parsed) return;
  if (create) {
    state.pool_items.Items(record, collection).push_back(std::move(*parsed));
  } else {
    *item = std::move(*parsed);
  }
  SendJson(res, create ? 201 : 200, Json{{"message", "Successful"}});
}

}  // namespace

bool IsPoolItemsPath(const Segments& segments) {
  return segments.size() >= 7 && segments[1] == "zones" && segments[3] == "rrsets" &&
         IsPoolItemCollection(segments[6]);
}

void HandlePoolItems(State& state, const Request& req, const Segments& segments, Response& res) {
  const std::string& collection = segments[6];
  if (segments.size() > 8 || (collection == "alerts" && segments.size() > 7)) {
    return SendUnknownEndpoint(req, res);
  }
  const std::string zone = NormalizeZone(segments[2]);
  // The key is ordered zone, name, type, but store.Find takes zone, type, name. All three are
  // strings, so the compiler would not notice a swap.
  const PoolRecordKey record{zone, QualifyName(segments[5], zone), segments[4]};
  if (state.store.Find(std::get<0>(record), std::get<2>(record), std::get<1>(record)) == nullptr) {
    return SendErrorList(res, 404, kNotFound, "Data not found.");
  }
  if (segments.size() == 8) return handleItem(state, req, record, collection, segments[7], res);
  if (req.method == "GET") return listPoolItems(state, req, record, collection, res);
  if (req.method == "POST" && collection == "events") return createEvent(state, req, record, res);
  SendUnknownEndpoint(req, res);
}

}  // namespace emulator
