// The probes service. Answers are taken as bytes and decoded here, so that each probe's
// details keep the text the service sent. Key parts that would change what a path addresses
// are refused before anything is sent.
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/page_walk.h"
#include "ksvrsdk/probe/probe.h"
#include "ksvrsdk/record_set_key_check.h"

namespace ksvrsdk {
namespace {

base::Status checkKey(const ProbeKey& key) {
  if (auto s = CheckRRSetKeyParts(key.RRSetKey()); !s.ok()) return s;
  return CheckKeyParts({{"probe id", &key.ID}});
}

// The request body of a probe, or the encoding error with no response.
base::Result<Payload> payloadOf(const ProbeInfoDTO& probe) {
  auto json = probe.ToJSON();
  if (!json.ok()) return json.error();
  return Payload(std::move(json).value());
}

}  // namespace

Page<ProbeInfoDTO> ProbesService::Select(const RRSetKey& key, const std::string& query) const {
  return FetchPage(client_, CheckRRSetKeyParts(key), key.ProbesQueryURI(query), nullptr,
                   &ProbeListDTO::Probes);
}

Found<ProbeInfoDTO> ProbesService::Find(const ProbeKey& key) const {
  Found<ProbeInfoDTO> found;
  if (auto s = checkKey(key); !s.ok()) {
    found.outcome.status = s;
    return found;
  }
  std::string body;
  found.outcome = client_.Get(key.URI(), ResultTarget::Bytes(&body));
  if (!found.outcome.ok()) return found;
  auto probe = ProbeInfoDTO::Decode(body);
  if (!probe.ok()) {
    found.outcome.status = probe.error();
    return found;
  }
  found.item = std::move(probe).value();
  return found;
}

Outcome ProbesService::Create(const RRSetKey& key, const ProbeInfoDTO& probe) const {
  if (auto s = CheckRRSetKeyParts(key); !s.ok()) return {nullptr, s};
  auto payload = payloadOf(probe);
  if (!payload.ok()) return {nullptr, payload.error()};
  return client_.Post(key.ProbesURI(), *payload, ResultTarget::None());
}

Outcome ProbesService::Update(const ProbeKey& key, const ProbeInfoDTO& probe) const {
  if (auto s = checkKey(key); !s.ok()) return {nullptr, s};
  auto payload = payloadOf(probe);
  if (!payload.ok()) return {nullptr, payload.error()};
  return client_.Put(key.URI(), *payload, ResultTarget::None());
}

Outcome ProbesService::Delete(const ProbeKey& key) const {
  if (auto s = checkKey(key); !s.ok()) return {nullptr, s};
  return client_.Delete(key.URI(), {});
}

}  // namespace ksvrsdk
