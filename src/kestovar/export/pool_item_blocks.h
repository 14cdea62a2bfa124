// The bodies of what hangs below a pool record set: its probes (kestovar_probe_ping,
// kestovar_probe_http), notifications and events, naming the pool through `owner`.
#pragma once

#include <string>

#include "base/result.h"
#include "kestovar/export/hcl.h"
#include "kestovar/export/pool_blocks.h"
#include "ksvrsdk/event/event.h"
#include "ksvrsdk/notification/notification.h"
#include "ksvrsdk/probe/probe.h"

namespace kestovar::exporter {

// The resource type of a probe of this type ("kestovar_probe_ping" for "PING",
// "kestovar_probe_http" for "HTTP"), or "" for types no resource type manages.
std::string ProbeResourceType(const ksvrsdk::ProbeType& type);

// A PING or HTTP probe; an error (the reason) when its details do not decode as its type's.
base::Status ProbeBody(const ksvrsdk::ProbeInfoDTO& probe, const OwnerExpressions& owner,
                       Body& body);

// `rrtype` is the pool record set's type (left out when "A", the resources' default).
void NotificationBody(const ksvrsdk::NotificationDTO& notification, const OwnerExpressions& owner,
                      const std::string& rrtype, Body& body);
void EventBody(const ksvrsdk::EventInfoDTO& event, const OwnerExpressions& owner,
               const std::string& rrtype, Body& body);

}  // namespace kestovar::exporter
