// What the service keeps for a pool record set, all pages: kestovar_probe_alerts,
// kestovar_events and kestovar_notifications.
#pragma once

#include "schema/framework/resource.h"

namespace kestovar {

schema::Resource dataSourceKestovarProbeAlerts();
schema::Resource dataSourceKestovarEvents();
schema::Resource dataSourceKestovarNotifications();

}  // namespace kestovar
