// kestovar_notification: the e-mail notification of one address on a pool record set, saying
// which kinds of change of which pool records are reported. Identifier and import text
// "ZONE/NAME/TYPE/EMAIL".
#pragma once

#include "schema/framework/resource.h"

namespace kestovar {

schema::Resource resourceKestovarNotification();

}  // namespace kestovar
