// Reads what the export of one zone needs through the client library's public services: the
// zone's record sets (its listing pages), and for each pool its probes, notifications and
// events (one request each, more only for a second page).
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "ksvrsdk/event/event.h"
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/notification/notification.h"
#include "ksvrsdk/probe/probe.h"
#include "ksvrsdk/rrset.h"

namespace kestovar::exporter {

// What hangs below one pool record set.
struct PoolItems {
  std::vector<ksvrsdk::ProbeInfoDTO> probes;  // for pools of type A only: probes live there
  std::vector<ksvrsdk::NotificationDTO> notifications;
  std::vector<ksvrsdk::EventInfoDTO> events;
};

struct ZoneRecordSet {
  ksvrsdk::RRSet rrset;  // RRType without the number some answers add ("A (1)" is "A")
  // "kestovar_record", a pool type, or "" when no resource type manages it (resourceTypeOf).
  std::string resource_type;
  PoolItems items;  // empty unless a pool
};

struct ZoneContents {
  std::string zone;  // fully qualified, with its final dot
  std::vector<ZoneRecordSet> record_sets;
};

// The zone as the service holds it now. Any failed request is an error naming the zone (a zone
// the service does not know included); nothing partial is returned.
base::Result<ZoneContents> ReadZone(const ksvrsdk::Client& client, const std::string& zone);

}  // namespace kestovar::exporter
