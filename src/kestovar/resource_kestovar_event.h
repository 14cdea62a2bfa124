// kestovar_event: a scheduled event of a pool record set. The service names a new event
// itself; the identifier and import text are "ZONE/NAME/TYPE/EVENT_ID".
#pragma once

#include "schema/framework/resource.h"

namespace kestovar {

schema::Resource resourceKestovarEvent();

}  // namespace kestovar
