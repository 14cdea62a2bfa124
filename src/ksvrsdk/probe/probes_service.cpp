// The probes service. Answers are taken as bytes and decoded here, so that each probe's
// details keep the text the service sent.
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/probe/probe.h"

namespace ksvrsdk {
namespace {

// The request body of a probe, or the encoding error with no response.
base::Result<Payload> payloadOf(const ProbeInfoDTO& probe) {
  auto json = probe.ToJSON();
  if (!json.ok()) return json.error();
  return Payload(std::move(json).value());
}

}  // namespace

ProbeListing ProbesService::Select(const RRSetKey& key, const std::string& query) const {
  std::string body;
  ProbeListing listing;
  listing.outcome = client_.Get(key.ProbesQueryURI(query), ResultTarget::Bytes(&body));
  if (!listing.outcome.ok()) return listing;
  auto list = ProbeListDTO::Decode(body);
  if (!list.ok()) {
    listing.outcome.status = list.error();
    return listing;
  }
  listing.probes = std::move(list->Probes);
  return listing;
}

FoundProbe ProbesService::Find(const ProbeKey& key) const {
  std::string body;
  FoundProbe found;
  found.outcome = client_.Get(key.URI(), ResultTarget::Bytes(&body));
  if (!found.outcome.ok()) return found;
  auto probe = ProbeInfoDTO::Decode(body);
  if (!probe.ok()) {
    found.outcome.status = probe.error();
    return found;
  }
  found.probe = std::move(probe).value();
  return found;
}

Outcome ProbesService::Create(const RRSetKey& key, const ProbeInfoDTO& probe) const {
  auto payload = payloadOf(probe);
  if (!payload.ok()) return {nullptr, payload.error()};
  return client_.Post(key.ProbesURI(), *payload, ResultTarget::None());
}

Outcome ProbesService::Update(const ProbeKey& key, const ProbeInfoDTO& probe) const {
  auto payload = payloadOf(probe);
  if (!payload.ok()) return {nullptr, payload.error()};
  return client_.Put(key.URI(), *payload, ResultTarget::None());
}

Outcome ProbesService::Delete(const ProbeKey& key) const { return client_.Delete(key.URI(), {}); }

}  // namespace ksvrsdk
