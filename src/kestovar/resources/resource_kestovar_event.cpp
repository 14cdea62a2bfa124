/*
 * Builds the schema and the operations of an event whose identifier the service chooses, so a
 * create must find out which event it made. Attributes go out through eventOf and come back
 * through readEvent, and holdsWhatWasSent compares both sides when the change engine surveys the
 * service. Update and delete share keyedOperation, which takes the event from the last part of the
 * resource identifier. After an unconfirmed create, a placeholder identifier and the private data
 * carry what a later read or delete needs to settle it. Code must test isUnconfirmed before it
 * applies guidOf, which would mistake the placeholder's tail for an event identifier.
 */
#include "kestovar/resources/resource_kestovar_event.h"

#include <fmt/format.h>

#include "base/gofmt.h"
#include "base/log.h"
#include "kestovar/change/change_engine.h"
#include "kestovar/change/created_by_task.h"
#include "kestovar/change/keyed_change.h"
#include "kestovar/checks/item_checks.h"
#include "kestovar/records/common.h"
#include "kestovar/records/pool_item_key.h"
#include "schema/framework/import.h"

namespace kestovar {
namespace {

using schema::ValueType;

constexpr const char* kEventType = "kestovar_event";

// The key takes zone, type, name in that order, while the identifier text built by idOf runs zone,
// name, type; swapping the two orders would compile, as all parts are strings.
ksvrsdk::RRSetKey recordSetOf(const schema::ResourceData& d) {
  return {d.GetString("zone"), d.GetString("type"), d.GetString("name")};
}

// The event's own identifier: the last part of the resource identifier.
std::string guidOf(const schema::ResourceData& d) {
  // "example.com./www/A/0B12" gives "0B12". Text without a slash comes back whole, because rfind
  // then returns npos and npos + 1 wraps to 0.
  const std::string& id = d.Id();
  return id.substr(id.rfind('/') + 1);
}

// Has to agree with the import form's id function below and with guidOf, which relies on the event
// identifier being the last part.
std::string idOf(const ksvrsdk::RRSetKey& key, const std::string& guid) {
  return fmt::format("{}/{}/{}/{}", key.Zone, key.Name, key.Type, guid);
}

// A point in time as RFC 3339 text; "" is the unset time.
base::Result<ksvrsdk::Time> timeOf(const std::string& text, const char* attribute) {
  // Empty text is a valid answer, not an error: an event without an end passes through here, and
  // readEvent turns the unset time back into "".
  if (text.empty()) return ksvrsdk::Time();
  auto t = ksvrsdk::Time::Parse(text);
  if (!t.ok()) {
    return base::Error(fmt::format("{} {} is not an RFC 3339 date-time: {}", attribute, text,
                                   t.error().message()));
  }
  return t;
}

// Runs the same parser as eventOf, so text refused when the request is built is already refused
// when the configuration is validated. Empty text passes.
schema::ValidateFunc validTime() {
  return [](const schema::Datum& v, const std::string& key) {
    schema::Validation out;
    if (auto t = timeOf(v.AsString(), key.c_str()); !t.ok()) {
      out.errors.push_back(t.error().message());
    }
    return out;
  };
}

// Leaves ID unset, since a create has none to give; keyedOperation fills it in afterwards. Start
// is parsed before end, so when both are malformed the error names start.
base::Result<ksvrsdk::EventInfoDTO> eventOf(const schema::ResourceData& d) {
  ksvrsdk::EventInfoDTO e;
  e.PoolRecord = d.GetString("pool_record");
  e.EventType = d.GetString("event_type");
  e.Repeat = d.GetString("repeat");
  e.Notify = d.GetString("notify");
  auto start = timeOf(d.GetString("start"), "start");
  if (!start.ok()) return start.error();
  auto end = timeOf(d.GetString("end"), "end");
  if (!end.ok()) return end.error();
  e.Start = *start;
  e.End = *end;
  return e;
}

// Whether `found` holds what the create or update sent (the service names it itself).
bool holdsWhatWasSent(const ksvrsdk::EventInfoDTO& found, const ksvrsdk::EventInfoDTO& sent) {
  // ID is left out of the comparison because a new event's identifier is unknown to the sender.
  // One differing field is enough to make the event count as another one, so an event that matches
  // except for its notify text is not taken for the one sent.
  return found.PoolRecord == sent.PoolRecord && found.EventType == sent.EventType &&
         found.Repeat == sent.Repeat && found.Notify == sent.Notify &&
         found.Start.Equal(sent.Start) && found.End.Equal(sent.End);
}

// Reads a confirmed event by its identifier. The key parts are checked before the request goes
// out, and zone, name and type are not written back, since they formed the key of the lookup.
base::Status readEvent(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  const ksvrsdk::RRSetKey rrset = recordSetOf(d);
  const std::string guid = guidOf(d);
  if (auto st = checkRecordSetKey(rrset); !st.ok()) return st;
  if (auto st = checkKeyPart("event identifier", guid); !st.ok()) return st;
  auto found = client.value()->Events.Find({rrset.Zone, rrset.Type, rrset.Name, guid});
  if (!found.outcome.ok()) {
    if (ksvrsdk::IsNotFound(found.outcome.error())) {
      // Clearing the identifier tells the host that the object is gone, so a missing event is a
      // successful read; other failures leave the state as it was and are reported.
      d.SetId("");
      return base::Ok();
    }
    return found.outcome.error().WithPrefix("not found: ");
  }
  const ksvrsdk::EventInfoDTO& e = found.item;
  // Unset times are written as "" to mirror timeOf. Formatting them instead would give an event
  // without an end a date that the configuration never held.
  return d.SetAll({{"pool_record", e.PoolRecord},
                   {"event_type", e.EventType},
                   {"repeat", e.Repeat},
                   {"notify", e.Notify},
                   {"start", e.Start.IsZero() ? std::string() : e.Start.Format()},
                   {"end", e.End.IsZero() ? std::string() : e.End.Format()}});
}

// The events of the record set now, by identifier, each with whether it holds `sent`.
Survey eventsNow(const ksvrsdk::Client& client, const ksvrsdk::RRSetKey& key,
                 const ksvrsdk::EventInfoDTO& sent) {
  // A failed listing is returned as an error and not as an empty list, which would read as "no
  // events exist" and could make an older event look new later.
  auto listing = client.Events.Select(key, "");
  if (!listing.status.ok()) return listing.status.error();
  std::vector<Candidate> out;
  // Events that do not match are listed too, with false: the survey taken before a create has to
  // record everything present, so that what appears afterwards can be told apart.
  for (const auto& e : listing.items) out.push_back({e.ID, holdsWhatWasSent(e, sent)});
  return out;
}

// An event whose create was never confirmed is kept under this identifier, with the events seen
// before the create (kEventsBefore) in its private data.
std::string unconfirmedIdOf(const ksvrsdk::RRSetKey& key) { return idOf(key, kUnconfirmedCreate); }
constexpr const char* kEventsBefore = "events_before";

// Compares the whole identifier, so zone, name and type must already be set in the attributes. The
// placeholder's tail, "unconfirmed/create", contains a slash itself, and guidOf would reduce it to
// "create".
bool isUnconfirmed(const schema::ResourceData& d) {
  return d.Id() == unconfirmedIdOf(recordSetOf(d));
}

std::string eventNamed(const ksvrsdk::RRSetKey& key, const std::string& guid) {
  return "the event " + guid + " of " + key.URI();
}

// The event identifier an applied create names: the last segment of its "Location" header.
base::Result<std::string> namedEvent(const ksvrsdk::Outcome& created) {
  // A missing response or header gives an empty location, refused below. A "Location" ending in
  // "/events/0B12" gives "0B12", which must still pass the key check, because it becomes part of
  // the resource identifier and of later request paths.
  const std::string location = created.response ? created.response->Header("Location") : "";
  const std::string guid = location.substr(location.rfind('/') + 1);
  if (location.empty() || !checkKeyPart("event identifier", guid).ok()) {
    return base::Error(
        fmt::format("the service's answer names no usable new event (\"Location\": {})",
                    base::GoQuote(location)));
  }
  return guid;
}

// Tells CreateServiceNamed how to name, find and describe a new event. The lambdas hold copies of
// key and listed, because the returned object outlives both locals.
ServiceNamed eventParts(const ksvrsdk::RRSetKey& key) {
  const std::string listed = "the events of " + key.URI();
  return ServiceNamed{
      .place = listed,
      .named = namedEvent,
      .id_of = [key](const std::string& guid) { return idOf(key, guid); },
      .object_of = [key](const std::string& guid) { return eventNamed(key, guid); },
      .placeholder = unconfirmedIdOf(key),
      .seen_before_key = kEventsBefore,
      .unconfirmed =
          [](const base::Error& cause, const std::string& why) {
            // The messages from listing_failed, several and none start with "; " because they are
            // spliced in as `why`, directly after the cause. A change to that punctuation has to
            // be made in all of them.
            return base::Error(fmt::format(
                "create failed: {}{}; the event may exist, so it is kept in the state until the "
                "next refresh finds it",
                cause.message(), why));
          },
      .listing_failed =
          [listed](const base::Error& error) {
            return fmt::format("; {} could not be listed to find it: {}", listed, error.message());
          },
      .several =
          [listed](const std::vector<std::string>& ids) {
            // With ids "a" and "b" this reads "; 2 new events like it were found among the events
            // of ... (a, b), so none is taken for it". Choosing one could bind this resource to an
            // event that someone else created.
            return fmt::format(
                "; {} new events like it were found among {} ({}), so none is taken "
                "for it",
                ids.size(), listed, fmt::join(ids, ", "));
          },
      .none = "; no new event like it was found among " + listed,
      .by_task = true,
  };
}

// Checks the key and decodes the attributes before anything is sent, so a malformed time fails the
// create without leaving an event behind.
base::Status createEvent(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  const ksvrsdk::RRSetKey key = recordSetOf(d);
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix("create failed: ");
  auto sent = eventOf(d);
  if (!sent.ok()) return sent.error().WithPrefix("create failed: ");
  const ksvrsdk::Client& c = **client;
  base::Logf("[INFO] {} create: {}", kEventType, key.EventsURI());
  // The survey and send lambdas own copies of key and sent but only borrow the client, which
  // `client` keeps reachable until this function returns. Both use the same sent value, so the
  // survey looks for exactly what the request carried.
  const Change change{d,
                      meta,
                      readEvent,
                      kEventType,
                      "create failed: ",
                      "the new event of " + key.URI(),
                      [&c, key, sent = *sent] { return eventsNow(c, key, sent); },
                      [&c, key, sent = *sent] { return c.Events.Create(key, sent); }};
  return CreateServiceNamed(change, eventParts(key));
}

// What settles an unconfirmed event: the task of its create while the service knows it, else
// the one new event like it, by the claim rule.
base::Result<UnconfirmedParts> unconfirmedEventParts(const ksvrsdk::Client& client,
                                                     const schema::ResourceData& d) {
  // The event to look for is rebuilt from the attributes kept in the state, which are those of the
  // unconfirmed create. The returned survey borrows `client`, so the parts must not outlive it.
  const ksvrsdk::RRSetKey key = recordSetOf(d);
  auto sent = eventOf(d);
  if (!sent.ok()) return sent.error();
  return UnconfirmedParts{
      .noun = "event",
      .place = "the events of " + key.URI(),
      .seen_before_key = kEventsBefore,
      .named = namedEvent,
      .survey = [&client, key, sent = *sent] { return eventsNow(client, key, sent); },
      .listed =
          [](const std::vector<std::string>& ids) {
            return fmt::format("{}", fmt::join(ids, ", "));
          },
  };
}

// The read of an unconfirmed event settles it or fails: the host replaces a tainted object
// without handing its delete the private data that this settling needs, so a delete after it
// could only find nothing to delete, and the create after it would make a second event.
base::Status readEventOrUnconfirmed(schema::ResourceData& d, const schema::Meta& meta) {
  if (!isUnconfirmed(d)) return readEvent(d, meta);
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  const ksvrsdk::RRSetKey key = recordSetOf(d);
  auto parts = unconfirmedEventParts(**client, d);
  if (!parts.ok()) return parts.error().WithPrefix("not found: ");
  // The outcomes are handled in a fixed order: errors first, as `settled` holds no value then;
  // next a task that made nothing; then an undecided one; and last the claim. claim.ids is read
  // only once the claim is known to be kOurs.
  auto settled = SettleUnconfirmed(**client, d, *parts);
  if (!settled.ok() && ksvrsdk::IsNotFound(settled.error())) {
    d.SetId("");  // the record set is gone, and its events with it
    return base::Ok();
  }
  if (!settled.ok()) return settled.error().WithPrefix("not found: ");
  if (settled->refused) {
    base::Logf("[INFO] {}: the task of the unconfirmed event made none", kEventType);
    d.SetId("");
    return base::Ok();
  }
  if (settled->Undecided()) {
    // Identifier and private data stay untouched here, so the next read can try again with the
    // same list of earlier events.
    return base::Error(NotKnownYet(d, *parts, *settled));
  }
  if (settled->claim.kind != Claim::Kind::kOurs) {
    base::Logf(
        "[INFO] {}: no new event like the unconfirmed one among the events of {}; it "
        "stays unconfirmed",
        kEventType, key.URI());
    // Success with the placeholder kept: the event may still turn up, and clearing the identifier
    // now would let the host create a second one.
    return base::Ok();
  }
  const std::string& guid = settled->claim.ids.front();
  base::Logf("[INFO] {}: the unconfirmed event was found as {}", kEventType, guid);
  // The real identifier must be set before readEvent runs, since that takes the event from d.Id().
  // The private data has served its purpose once the event is known.
  d.SetId(idOf(key, guid));
  d.SetPrivate("");
  return readEvent(d, meta);
}

// The delete of an unconfirmed event (after a read that kept it, or none): the event its create
// made is deleted; a task not finished or several new events like it are an error; none is
// nothing to delete (false).
base::Result<bool> settleUnconfirmedDelete(const ksvrsdk::Client& client, schema::ResourceData& d) {
  const ksvrsdk::RRSetKey key = recordSetOf(d);
  auto parts = unconfirmedEventParts(client, d);
  if (!parts.ok()) return parts.error().WithPrefix("delete failed: ");
  auto settled = SettleUnconfirmed(client, d, *parts);
  if (!settled.ok() && !ksvrsdk::IsNotFound(settled.error())) {
    return settled.error().WithPrefix("delete failed: ");
  }
  if (settled.ok() && settled->Undecided()) {
    return base::Error("delete failed: " + NotKnownYet(d, *parts, *settled));
  }
  // The test for a failed result comes first because claim may not be read without a value. By
  // this point a failure can only be "not found", which means there is nothing left to delete.
  if (!settled.ok() || settled->claim.kind != Claim::Kind::kOurs) {
    base::Logf("[INFO] {}: {}; nothing to delete", kEventType,
               settled.ok() && settled->refused ? "the task of the unconfirmed event made none"
                                                : "no new event like the unconfirmed one exists");
    return false;
  }
  // Lets the caller continue as for a confirmed event: keyedOperation reads the identifier again
  // through guidOf after this returns true.
  d.SetId(idOf(key, settled->claim.ids.front()));
  return true;
}

// Update and delete address the event by its identifier.
schema::CrudFunc keyedOperation(const std::string& name) {
  return [name](schema::ResourceData& d, const schema::Meta& meta) -> base::Status {
    auto client = clientOf(meta);
    if (!client.ok()) return client.error();
    const std::string failed = name + " failed: ";
    // Comes before the key is built, because a settled delete replaces the identifier that guidOf
    // reads below. An update is refused here, as there is no identifier to address.
    if (isUnconfirmed(d)) {
      if (name == "update") {
        return base::Error(failed +
                           "the event was never confirmed by the service, so it cannot be changed "
                           "in place; replace it");
      }
      auto found = settleUnconfirmedDelete(**client, d);
      if (!found.ok()) return found.error();
      if (!*found) return base::Ok();
    }
    const ksvrsdk::RRSetKey rrset = recordSetOf(d);
    const ksvrsdk::EventKey key{rrset.Zone, rrset.Type, rrset.Name, guidOf(d)};
    if (auto st = checkRecordSetKey(rrset); !st.ok()) return st.error().WithPrefix(failed);
    if (auto st = checkKeyPart("event identifier", key.GUID); !st.ok()) {
      return st.error().WithPrefix(failed);
    }
    // A delete decodes the attributes too, although its request does not carry them: the survey
    // compares the event found with them.
    auto sent = eventOf(d);
    if (!sent.ok()) return sent.error().WithPrefix(failed);
    sent->ID = key.GUID;
    const ksvrsdk::Client& c = **client;
    base::Logf("[INFO] {} {}: {}", kEventType, name, key.URI());
    // The predicate borrows the copy of sent held by the enclosing lambda, so it may be used only
    // while that lambda's call is running.
    auto survey = [&c, key, sent = *sent] {
      return KeyedSurveyOf(
          c.Events.Find(key), key.GUID,
          [&sent](const ksvrsdk::EventInfoDTO& found) { return holdsWhatWasSent(found, sent); });
    };
    auto send = [&c, key, sent = *sent, name] {
      // Anything other than "update" deletes. The resource passes just "update" and "delete"; a
      // third operation would need its own branch here and in the return below.
      return name == "update" ? c.Events.Update(key, sent) : c.Events.Delete(key);
    };
    const Change change{d,      meta, readEvent, kEventType, failed, "the event " + key.URI(),
                        survey, send};
    return name == "update" ? UpdateObject(change) : DeleteObject(change);
  };
}

// Without a validator the field holds an empty function, meaning the text is passed on unchecked;
// `end` is the attribute that supplies one.
schema::Schema optionalText(std::string description, schema::ValidateFunc validate = {}) {
  return {.type = ValueType::kString,
          .optional = true,
          .description = std::move(description),
          .validate = std::move(validate)};
}

}  // namespace

schema::Resource resourceKestovarEvent() {
  schema::Resource r;
  r.description =
      "A scheduled event of a pool record set: from a start time, repeating or not, the "
      "service acts on one pool record and notifies whom it names.";
  r.schema = poolItemKeyAttributes("event");
  // None of these attributes sets force_new, so a change to one of them goes to the update
  // operation and the event keeps its identifier.
  r.schema.insert({
      {"pool_record",
       {.type = ValueType::kString,
        .required = true,
        .description = "The pool record the event acts on, as the pool names it (an address)."}},
      {"event_type",
       {.type = ValueType::kString,
        .required = true,
        .description = "What the event does (the event's `type`). The service's own names, passed "
                       "on as written and not checked by the provider."}},
      {"start",
       {.type = ValueType::kString,
        .required = true,
        .description = "When the event starts, as RFC 3339 text (`2026-12-24T08:00:00Z`).",
        .validate = validTime()}},
      {"end",
       optionalText("When the event ends, as RFC 3339 text; none when left out.", validTime())},
      {"repeat", optionalText("How the event repeats. The service's own names, passed on as "
                              "written and not checked by the provider.")},
      {"notify", optionalText("Whom the event notifies.")},
  });
  schema::ImportForm form{
      .parts = {{"ZONE", "zone"}, {"NAME", "name"}, {"TYPE", "type"}, {"EVENT_ID", ""}}};
  // Yields the same text as idOf: "example.com.", "www", "A", "0B12" become
  // "example.com./www/A/0B12". No attribute above holds the event identifier, so this text is
  // where it is kept.
  form.id = [](const std::vector<std::string>& parts) {
    return fmt::format("{}/{}/{}/{}", parts[0], parts[1], parts[2], parts[3]);
  };
  schema::SetImport(r, std::move(form));
  r.check_config = CheckEventConfig;
  // Only this entry handles the placeholder. The change engine is given plain readEvent, which
  // expects a real event identifier.
  r.read = readEventOrUnconfirmed;
  r.create = createEvent;
  r.update = keyedOperation("update");
  r.destroy = keyedOperation("delete");
  return r;
}

}  // namespace kestovar
