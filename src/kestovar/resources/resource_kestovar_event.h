// kestovar_event: a scheduled event of a pool record set. The service names a new event
// itself; the identifier and import text are "ZONE/NAME/TYPE/EVENT_ID". An event whose create
// was never confirmed is kept as "ZONE/NAME/TYPE/unconfirmed/create" with the events seen before
// it, until a read finds the one new event like it; it cannot be updated in place.
#pragma once

#include "schema/framework/resource.h"

namespace kestovar {

schema::Resource resourceKestovarEvent();

}  // namespace kestovar
