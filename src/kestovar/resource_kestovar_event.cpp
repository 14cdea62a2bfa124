/*
 * Manages scheduled events of a pool record set through create, read, update and delete functions
 * that resourceKestovarEvent wires into one resource. recordSetOf and guidOf rebuild the service
 * key from the attributes and the resource identifier, and eventOf turns the attributes into the
 * object that is sent. A create lists the events first, sends, then lets claimNewEvent compare a
 * second listing with the first to find the identifier. Update and delete already have that
 * identifier and go through keyedOperation, which hands a lookup and a send to a shared runner.
 */
#include "kestovar/resource_kestovar_event.h"

#include <fmt/format.h>

#include "base/log.h"
#include "kestovar/change_rules.h"
#include "kestovar/common.h"
#include "kestovar/keyed_change.h"
#include "ksvrsdk/change_verdict.h"
#include "schema/framework/import.h"

namespace kestovar {
namespace {

using ksvrsdk::ChangeVerdict;
using schema::ValueType;

constexpr const char* kEventType = "kestovar_event";

// The key is filled in the order zone, type, name, while the resource identifier from idOf runs
// zone, name, type. Swapping two of these values would still compile, since GetString gives them
// all the same type.
ksvrsdk::RRSetKey recordSetOf(const schema::ResourceData& d) {
  return {d.GetString("zone"), d.GetString("type"), d.GetString("name")};
}

// The event's own identifier: the last part of the resource identifier.
std::string guidOf(const schema::ResourceData& d) {
  const std::string& id = d.Id();
  // Takes what follows the last slash: `example.com./www/A/77` gives `77`. Without a slash rfind
  // returns npos, npos + 1 wraps to 0, and the whole identifier comes back, which is why readEvent
  // and keyedOperation pass the result to checkKeyPart before using it.
  return id.substr(id.rfind('/') + 1);
}

// Puts the event identifier last, which is where guidOf looks for it. The import form in
// resourceKestovarEvent writes the same four-part layout, so both must change together.
std::string idOf(const ksvrsdk::RRSetKey& key, const std::string& guid) {
  return fmt::format("{}/{}/{}/{}", key.Zone, key.Name, key.Type, guid);
}

// A point in time as RFC 3339 text; "" is the unset time.
base::Result<ksvrsdk::Time> timeOf(const std::string& text, const char* attribute) {
  // An unset time is a valid result here, not an error, so an `end` that was left out passes.
  if (text.empty()) return ksvrsdk::Time();
  auto t = ksvrsdk::Time::Parse(text);
  if (!t.ok()) {
    return base::Error(fmt::format("{} {} is not an RFC 3339 date-time: {}", attribute, text,
                                   t.error().message()));
  }
  return t;
}

// Runs the same timeOf as eventOf, so a text that passes here also parses when the event is sent.
schema::ValidateFunc validTime() {
  return [](const schema::Datum& v, const std::string& key) {
    schema::Validation out;
    if (auto t = timeOf(v.AsString(), key.c_str()); !t.ok()) {
      out.errors.push_back(t.error().message());
    }
    return out;
  };
}

// Leaves ID unset: on a create the service picks it, and keyedOperation fills it in afterwards.
// The first time that does not parse ends the conversion with an error naming its attribute.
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
  return found.PoolRecord == sent.PoolRecord && found.EventType == sent.EventType &&
         found.Repeat == sent.Repeat && found.Notify == sent.Notify &&
         found.Start.Equal(sent.Start) && found.End.Equal(sent.End);
}

base::Status readEvent(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  const ksvrsdk::RRSetKey rrset = recordSetOf(d);
  const std::string guid = guidOf(d);
  // Both key checks come before Find, so no request goes out with a key part that fails them.
  if (auto st = checkRecordSetKey(rrset); !st.ok()) return st;
  if (auto st = checkKeyPart("event identifier", guid); !st.ok()) return st;
  auto found = client.value()->Events.Find({rrset.Zone, rrset.Type, rrset.Name, guid});
  if (!found.outcome.ok()) {
    if (ksvrsdk::IsNotFound(found.outcome.error())) {
      // A missing event is not a failure: the cleared identifier reports that it is gone, and the
      // other attributes stay as they were.
      d.SetId("");
      return base::Ok();
    }
    return found.outcome.error().WithPrefix("not found: ");
  }
  const ksvrsdk::EventInfoDTO& e = found.item;
  // The zero time is written as empty text, the inverse of timeOf. Formatting it would put a date
  // into `end` that the configuration does not have.
  return d.SetAll({{"pool_record", e.PoolRecord},
                   {"event_type", e.EventType},
                   {"repeat", e.Repeat},
                   {"notify", e.Notify},
                   {"start", e.Start.IsZero() ? std::string() : e.Start.Format()},
                   {"end", e.End.IsZero() ? std::string() : e.End.Format()}});
}

// The events of the record set now, by identifier, each with whether it holds `sent`.
base::Result<std::vector<Candidate>> eventsNow(const ksvrsdk::Client& client,
                                               const ksvrsdk::RRSetKey& key,
                                               const ksvrsdk::EventInfoDTO& sent) {
  auto listing = client.Events.Select(key, "");
  if (!listing.status.ok()) return listing.status.error();
  std::vector<Candidate> out;
  // Events that do not match stay in the list too: createEvent needs the identifiers of all of
  // them for its snapshot before the create.
  for (const auto& e : listing.items) out.push_back({e.ID, holdsWhatWasSent(e, sent)});
  return out;
}

// After the create: the one new event that holds what was sent is this create's; the answer's
// "Location" decides between several. `cause` is the create's error when its outcome is
// unknown.
base::Status claimNewEvent(schema::ResourceData& d, const schema::Meta& meta,
                           const ksvrsdk::Client& client, const ksvrsdk::RRSetKey& key,
                           const std::vector<std::string>& before,
                           const ksvrsdk::EventInfoDTO& sent, const ksvrsdk::Outcome& created,
                           bool unknown) {
  const std::string failed =
      unknown ? "create failed: " + created.error().message() + "; the outcome is unknown"
              : std::string("create failed: the service created the event");
  auto now = eventsNow(client, key, sent);
  if (!now.ok()) {
    // No identifier has been set at this point, so the message has to tell the user that an event
    // may exist at the service.
    return base::Error(
        fmt::format("{} and listing the events of {} failed ({}); an event it "
                    "made is left for an import",
                    failed, key.URI(), now.error().message()));
  }
  // With `before` holding a and b and the listing now holding a, b and c, only c can be this
  // create's event.
  Claim claim = claimCreated(before, *now);
  const std::string location = created.response ? created.response->Header("Location") : "";
  // Cuts off the last segment as guidOf does: a header ending in `/events/77` gives `77`. Without
  // a response the name is empty.
  const std::string named = location.substr(location.rfind('/') + 1);
  // The header only picks among events that are already candidates. A name that is not in
  // claim.ids is ignored, and the claim stays at kSeveral and ends in the error below.
  if (claim.kind == Claim::Kind::kSeveral &&
      std::find(claim.ids.begin(), claim.ids.end(), named) != claim.ids.end()) {
    claim = {Claim::Kind::kOurs, {named}};
  }
  if (claim.kind != Claim::Kind::kOurs) {
    return base::Error(fmt::format(
        "{}, and no single new event of {} holds what was sent ({}), so none is taken; import "
        "the one that belongs to this configuration",
        failed, key.URI(),
        claim.ids.empty() ? std::string("none") : fmt::format("{}", fmt::join(claim.ids, ", "))));
  }
  // Set before the read-back, because readEvent takes the event identifier from d.Id() through
  // guidOf.
  d.SetId(idOf(key, claim.ids[0]));
  base::Logf("[INFO] {}.id: {}", kEventType, d.Id());
  // The create call reported an error although the event exists, so the user gets a warning that
  // carries this error instead of a failure.
  if (unknown) {
    warnChangeConfirmed(d, kEventType, "create", created.error(),
                        "the new event " + claim.ids[0] + " was found holding what was sent");
  }
  return readBackAfterChange(d, meta, readEvent, kEventType, "created",
                             "the event " + claim.ids[0] + " of " + key.URI());
}

base::Status createEvent(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  const ksvrsdk::RRSetKey key = recordSetOf(d);
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix("create failed: ");
  auto sent = eventOf(d);
  if (!sent.ok()) return sent.error().WithPrefix("create failed: ");
  // The events there before are never taken for this one.
  auto before = eventsNow(**client, key, *sent);
  // A failed listing stops the create before anything is sent: without the earlier identifiers, a
  // new event could not be told from an old one with the same content.
  if (!before.ok()) {
    return before.error().WithPrefix("create failed: listing the events before the create: ");
  }
  std::vector<std::string> before_ids;
  for (const auto& c : *before) before_ids.push_back(c.id);
  base::Logf("[INFO] {} create: {}", kEventType, key.EventsURI());
  auto created = client.value()->Events.Create(key, *sent);
  // kUnknown is handled like kApplied apart from the flag, since the service may have made the
  // event even though the call reported an error. kRefused and kNotFound return the error without
  // searching for an event.
  switch (ksvrsdk::VerdictOf(created)) {
    case ChangeVerdict::kRefused:
    case ChangeVerdict::kNotFound:
      return created.error().WithPrefix("create failed: ");
    case ChangeVerdict::kUnknown:
      return claimNewEvent(d, meta, **client, key, before_ids, *sent, created, true);
    case ChangeVerdict::kApplied:
      break;
  }
  return claimNewEvent(d, meta, **client, key, before_ids, *sent, created, false);
}

using Op = base::Status (*)(const KeyedChange&);

// Update and delete address the event by its identifier, with the keyed change rules.
schema::CrudFunc keyedOperation(const std::string& name, Op run) {
  // Captures `name` and `run` by value, because the returned function outlives this call.
  return [name, run](schema::ResourceData& d, const schema::Meta& meta) -> base::Status {
    auto client = clientOf(meta);
    if (!client.ok()) return client.error();
    const std::string failed = name + " failed: ";
    const ksvrsdk::RRSetKey rrset = recordSetOf(d);
    const ksvrsdk::EventKey key{rrset.Zone, rrset.Type, rrset.Name, guidOf(d)};
    if (auto st = checkRecordSetKey(rrset); !st.ok()) return st.error().WithPrefix(failed);
    if (auto st = checkKeyPart("event identifier", key.GUID); !st.ok()) {
      return st.error().WithPrefix(failed);
    }
    auto sent = eventOf(d);
    if (!sent.ok()) return sent.error().WithPrefix(failed);
    // eventOf leaves ID empty, so it is filled in here to make the payload name the same event as
    // the key.
    sent->ID = key.GUID;
    const ksvrsdk::Client& c = **client;
    base::Logf("[INFO] {} {}: {}", kEventType, name, key.URI());
    // Both lambdas copy the key and the payload but hold the client by reference, so they must be
    // used within the `run` call below. The inner predicate refers to lookup's own copy of `sent`.
    auto lookup = [&c, key, sent = *sent] {
      return KeyedLookupOf(c.Events.Find(key), [&sent](const ksvrsdk::EventInfoDTO& found) {
        return holdsWhatWasSent(found, sent);
      });
    };
    auto send = [&c, key, sent = *sent, name] {
      // Any name other than `update` sends a delete, so a third operation would need its own
      // branch here.
      return name == "update" ? c.Events.Update(key, sent) : c.Events.Delete(key);
    };
    return run(KeyedChange{d, meta, readEvent, kEventType, failed, "the event " + key.URI(), d.Id(),
                           lookup, send});
  };
}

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
  r.schema.insert({
      {"pool_record",
       {.type = ValueType::kString,
        .required = true,
        .description = "The pool record the event acts on, as the pool names it (an address)."}},
      {"event_type",
       {.type = ValueType::kString,
        .required = true,
        .description = "What the event does, as the service names it (the event's `type`)."}},
      {"start",
       {.type = ValueType::kString,
        .required = true,
        .description = "When the event starts, as RFC 3339 text (`2026-12-24T08:00:00Z`).",
        .validate = validTime()}},
      {"end",
       optionalText("When the event ends, as RFC 3339 text; none when left out.", validTime())},
      {"repeat", optionalText("How the event repeats, as the service names it.")},
      {"notify", optionalText("Whom the event notifies.")},
  });
  schema::ImportForm form{
      .parts = {{"ZONE", "zone"}, {"NAME", "name"}, {"TYPE", "type"}, {"EVENT_ID", ""}}};
  // `example.com.`, `www`, `A` and `77` become `example.com./www/A/77`, the layout of idOf, from
  // which guidOf later reads `77` back.
  form.id = [](const std::vector<std::string>& parts) {
    return fmt::format("{}/{}/{}/{}", parts[0], parts[1], parts[2], parts[3]);
  };
  schema::SetImport(r, std::move(form));
  r.read = readEvent;
  r.create = createEvent;
  // Name and runner must agree: the name picks the request that is sent, the runner the rules
  // around it.
  r.update = keyedOperation("update", updateKeyed);
  r.destroy = keyedOperation("delete", deleteKeyed);
  return r;
}

}  // namespace kestovar
