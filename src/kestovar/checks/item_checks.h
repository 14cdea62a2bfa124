// The plan-time checks of the items of a pool record set: an event that ends before it starts,
// and a notification address that cannot receive mail. Each is an error naming the attribute and
// the value; unknown values pass.
#pragma once

#include "schema/host/diagnostics.h"
#include "schema/host/value.h"

namespace kestovar {

schema::Diagnostics CheckEventConfig(const schema::Value& config);
schema::Diagnostics CheckNotificationConfig(const schema::Value& config);

}  // namespace kestovar
