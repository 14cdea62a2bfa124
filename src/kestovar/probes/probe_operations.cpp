/*
 * Runs the four operations of a probe resource for whichever kind it is given. Each one gets the
 * client, builds the record with kind.make and stops at the first failure, before a request is
 * sent. Create, update and delete then describe their work as a Change, with a survey of what the
 * service holds and the request to send, and leave the sending and the judging of the outcome to
 * the change engine. The read fetches the probe itself and ends in kind.populate. A probe held
 * under the placeholder is settled by read and delete and refused by update.
 */
#include "kestovar/probes/probe_operations.h"

#include <fmt/format.h>

#include "base/gofmt.h"
#include "base/log.h"
#include "kestovar/change/change_engine.h"
#include "kestovar/probes/probe_lifecycle.h"
#include "kestovar/records/common.h"

namespace kestovar {

namespace {

// The record's identifier as the last segment of the probe's path, or why it cannot be one.
base::Status checkIdentifier(const probeResource& r) {
  // The placeholder is tested first because it holds "/" and would also fail the general check
  // below, with a text that does not tell the user to replace the probe.
  if (r.ID == kUnconfirmedProbeID) {
    return base::Error(fmt::format(
        "the probe {} was never confirmed by the service, so it cannot be changed in place; "
        "replace it",
        base::GoQuote(r.ID)));
  }
  const std::string problem = probeIdentifierProblem(r.ID);
  if (problem.empty()) return base::Ok();
  return base::Error(
      fmt::format("the probe identifier {} cannot be used: {}", base::GoQuote(r.ID), problem));
}

// The shared read of `kind`, as the change engine runs it.
schema::CrudFunc readOf(const ProbeKind& kind) {
  // The function keeps a reference to kind, so kind must live for as long as the change that
  // carries it.
  return [&kind](schema::ResourceData& d, const schema::Meta& meta) {
    return probeRead(d, meta, kind);
  };
}

// "the probe zones/zone1./rrsets/A/app/probes/<id>", for the change engine's texts.
std::string probeNamed(const probeResource& r, const std::string& id) {
  ksvrsdk::ProbeKey key = r.Key();
  key.ID = id;
  return "the probe " + key.URI();
}

// The probe itself, for the survey of an update or a delete.
Survey surveyProbe(const ksvrsdk::Client& client, const probeResource& r) {
  ksvrsdk::Found<ksvrsdk::ProbeInfoDTO> found = client.Probes.Find(r.Key());
  if (!found.outcome.ok()) {
    // A missing probe is a successful survey with no candidates, while another failure stays an
    // error. The caller can thus tell a probe that is gone from one whose state is unknown.
    if (ksvrsdk::IsNotFound(found.outcome.error())) return std::vector<Candidate>{};
    return found.outcome.error();
  }
  // There is at most one candidate, flagged with whether it already holds the record's values.
  return std::vector<Candidate>{{r.ID, probeHoldsWhatWasSent(found.item, r)}};
}

// The parts of a probe's create: the service names the probe in the answer's "Location".
ServiceNamed probeParts(const ksvrsdk::Client& client, const probeResource& r) {
  // Callbacks that need this text take a copy, since the local ends with this function. client and
  // r are held by reference and belong to the caller, which must keep them alive while the parts
  // are in use.
  const std::string uri = r.RRSetKey().URI();
  return ServiceNamed{
      .place = "the probes of " + uri,
      // A record set that does not exist has no probes: the create will be refused.
      .survey_before = [&client, &r]() -> Survey {
        auto before = surveyProbes(client, r);
        if (!before.ok() && ksvrsdk::IsNotFound(before.error())) return std::vector<Candidate>{};
        // Failures other than not-found go through unchanged, so an unreadable listing is not
        // mistaken for an empty one.
        return before;
      },
      .named = [&r](const ksvrsdk::Outcome& created) { return probeNamedBy(created, r); },
      .id_of = [](const std::string& id) { return id; },
      .object_of = [&r](const std::string& id) { return probeNamed(r, id); },
      .placeholder = kUnconfirmedProbeID,
      .seen_before_key = kProbesBefore,
      .unconfirmed =
          [](const base::Error& cause, const std::string& why) {
            // The text in why follows the cause with no separator, so it has to bring its own, as
            // the "; " at the start of the texts below does.
            return base::Error(
                fmt::format("create failed: {}{}; the probe may exist, so it is kept as {} and "
                            "looked up again by the next refresh",
                            cause.message(), why, base::GoQuote(kUnconfirmedProbeID)));
          },
      .listing_failed =
          [](const base::Error& error) {
            return "; the record set's probes could not be listed to find it: " + error.message();
          },
      .several =
          [uri](const std::vector<std::string>& ids) {
            return fmt::format(
                "; {} new probes like it were found among the probes of {} ({}), so none is "
                "taken for it",
                ids.size(), uri, quotedList(ids));
          },
      .none = "; no new probe like it was found among the probes of " + uri,
      .by_task = true,
  };
}

base::Error configError(const ProbeKind& kind, const base::Error& error) {
  return error.WithPrefix(fmt::format("Could not load {} configuration: ", kind.type_name));
}

}  // namespace

base::Status probeCreate(schema::ResourceData& d, const schema::Meta& meta, const ProbeKind& kind) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = kind.make(d);
  if (!r.ok()) return configError(kind, r.error());
  // A record without details is logged with a default ProbeDetail, because Details is null then
  // and cannot be followed.
  base::Logf("[INFO] {} create: {}, detail: {}", kind.type_name, r->GoString(),
             ksvrsdk::GoStringDetail(r->Details ? r->Details->Detail : ksvrsdk::ProbeDetail()));
  const ksvrsdk::Client& c = **client;
  // The callbacks refer to r and the client in place. Both live until this function returns, and
  // the change is run to its end before that.
  const probeResource& sent = *r;
  // The members are filled by position: type name, error prefix and object text come in a row, so
  // a swapped pair would garble the messages.
  const Change change{
      d,
      meta,
      readOf(kind),
      kind.type_name,
      "create failed: ",
      "the new probe of " + sent.RRSetKey().URI(),
      [&c, &sent] { return surveyProbes(c, sent); },
      [&c, &sent] { return c.Probes.Create(sent.RRSetKey(), sent.ProbeInfoDTO()); }};
  return CreateServiceNamed(change, probeParts(c, sent));
}

base::Status probeRead(schema::ResourceData& d, const schema::Meta& meta, const ProbeKind& kind) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = kind.make(d);
  if (!r.ok()) return configError(kind, r.error());
  base::Logf("[DEBUG] {} read: {}", kind.type_name, r->GoString());
  // This branch must stay ahead of checkIdentifier, which refuses the placeholder and would make
  // each read of an unconfirmed probe fail.
  if (r->ID == kUnconfirmedProbeID) {
    return readUnconfirmedProbe(**client, *r, d, kind.type_name, kind.populate);
  }
  if (auto st = checkIdentifier(*r); !st.ok()) return st.error().WithPrefix("not found: ");

  ksvrsdk::Found<ksvrsdk::ProbeInfoDTO> found = (*client)->Probes.Find(r->Key());
  // Logged before the outcome is looked at, so the line is written for failed requests too.
  base::Logf("[DEBUG] {} response: {}", kind.type_name, found.item.GoString());
  if (!found.outcome.ok()) {
    if (ksvrsdk::IsNotFound(found.outcome.error())) {
      d.SetId("");
      return base::Ok();
    }
    return found.outcome.error().WithPrefix("not found: ");
  }
  // The type is compared before populate, which expects details of its own kind. If the ping
  // resource finds an HTTP probe, the text ends in "; manage it as kestovar_probe_http", and the
  // identifier and attributes stay as they are.
  if (found.item.ProbeType != kind.type) {
    return base::Error(fmt::format(
        "not found: {} is a probe of type {}, not {} as {} manages{}", probeNamed(*r, r->ID),
        base::GoQuote(found.item.ProbeType), base::GoQuote(kind.type), kind.type_name,
        probeTypeFor(found.item.ProbeType).empty()
            ? std::string(", and no resource type of this provider manages it")
            : "; manage it as " + probeTypeFor(found.item.ProbeType)));
  }
  return kind.populate(found.item, d);
}

base::Status probeUpdate(schema::ResourceData& d, const schema::Meta& meta, const ProbeKind& kind) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = kind.make(d);
  if (!r.ok()) return configError(kind, r.error());
  base::Logf("[INFO] {} update: {}", kind.type_name, r->String());
  // Checked before the fetch below, which already addresses the probe by this identifier.
  if (auto st = checkIdentifier(*r); !st.ok()) return st.error().WithPrefix("update failed: ");
  // The configuration does not manage the details without a block: send back what the service
  // holds, so that an update of another attribute does not reset them.
  if (!r->Details) {
    ksvrsdk::Found<ksvrsdk::ProbeInfoDTO> current = (*client)->Probes.Find(r->Key());
    // Not-found is an error here as well, unlike in the read: without the current details there is
    // nothing complete to send.
    if (!current.outcome.ok()) {
      return current.outcome.error().WithPrefix(
          "update failed: reading the details that the configuration leaves to the service: ");
    }
    // The record now has details whenever the service holds some, so the survey's comparison
    // covers them too, not just the plain attributes.
    r->Details = current.item.Details;
  }
  const ksvrsdk::Client& c = **client;
  const probeResource& sent = *r;
  // The request and the survey both work from sent, so the survey compares the service's probe
  // with exactly the values that were put, including details filled in above.
  return UpdateObject(
      Change{d, meta, readOf(kind), kind.type_name, "update failed: ", probeNamed(sent, sent.ID),
             [&c, &sent] { return surveyProbe(c, sent); },
             [&c, &sent] { return c.Probes.Update(sent.Key(), sent.ProbeInfoDTO()); }});
}

base::Status probeDelete(schema::ResourceData& d, const schema::Meta& meta, const ProbeKind& kind) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = kind.make(d);
  if (!r.ok()) return configError(kind, r.error());
  base::Logf("[INFO] {} delete: {}", kind.type_name, r->String());
  if (r->ID == kUnconfirmedProbeID) {
    auto made = unconfirmedProbeToDelete(**client, *r, d, kind.type_name);
    if (!made.ok()) return made.error();
    // An empty name means that the create left nothing behind, so the delete is done without a
    // request.
    if (made->empty()) return base::Ok();
    // Only the record takes the found identifier; d keeps the placeholder. From here the probe
    // goes through the same check and delete as a confirmed one.
    r->ID = *made;
  }
  // An empty identifier, for example, is stopped here, before it can form a path that ends at the
  // probes collection instead of at one probe.
  if (auto st = checkIdentifier(*r); !st.ok()) return st.error().WithPrefix("delete failed: ");
  const ksvrsdk::Client& c = **client;
  const probeResource& sent = *r;
  return DeleteObject(Change{d, meta, readOf(kind), kind.type_name,
                             "delete failed: ", probeNamed(sent, sent.ID),
                             [&c, &sent] { return surveyProbe(c, sent); },
                             [&c, &sent] { return c.Probes.Delete(sent.Key()); }});
}

}  // namespace kestovar
