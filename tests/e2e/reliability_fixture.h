// The host driving every resource type against an emulator that fails on purpose: what the
// service holds after each run must be what the host's state says, and the host must never see
// the plug-in crash, hang or be killed.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kestovar_fixture.h"

namespace e2e {

// One resource type of the matrix: how to write a resource of it.
struct ResourceKind {
  std::string type;  // "kestovar_record"
  // The resource block named `name` (also its owner name) with TTL `ttl`; a probe comes with
  // the record set it hangs below.
  std::string (*hcl)(const std::string& name, int ttl);
  bool probe = false;
};

// The kind's name without "kestovar_": the resource's name and owner name in the matrix.
std::string Tag(const ResourceKind& kind);

// Every resource type the provider serves, each with a record set of its own.
const std::vector<ResourceKind>& AllKinds();

// The request path below which the changes of the kind's resource `tag` go.
std::string ChangePath(const ResourceKind& kind, const std::string& tag);

// How many objects ResourcesOfEveryKind(_, copies, probes) makes at the service.
size_t ObjectsOfEveryKind(int copies = 1, bool probes = true);

// Resources of every kind (without the probe kinds unless `probes`), `copies` of each, all
// with TTL `ttl`.
std::string ResourcesOfEveryKind(int ttl, int copies = 1, bool probes = true);

class ReliabilityTest : public KestovarTest {
 protected:
  // A record set: fully qualified owner name and record type; a probe: "probe" and its id.
  using Key = std::pair<std::string, std::string>;

  // The record sets and probes the emulator holds, and those the host's state claims.
  std::set<Key> Stored() const;
  std::set<Key> InState();

  // Runs the host; counts a crash, a hang or a forced kill of the plug-in.
  testsupport::ProcessResult Run(const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& extra = {});
  testsupport::ProcessResult ApplyOnce(const std::map<std::string, std::string>& extra = {});

  // A clean apply converges: it succeeds, the next plan is empty, and the emulator holds
  // exactly what the state says.
  void ExpectConverged();

  // How often the host had to kill the plug-in in this test (its TRACE log says so).
  int ForcedKills() const;

  // No password, token or Authorization header in the host's TRACE log of the whole test, and
  // no forced kill of the plug-in.
  void ExpectNoSecretsInTraceLog();

  int crashes_ = 0;
  int hangs_ = 0;
};

}  // namespace e2e
