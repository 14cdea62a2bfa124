// The key attributes of an item below a pool record set (a notification, an event).
#pragma once

#include <string>

#include "schema/framework/schema.h"

namespace kestovar {

// The zone, name and type of the pool record set an item (`item`: "notification") belongs to,
// each replacing it; the type defaults to "A".
schema::SchemaMap poolItemKeyAttributes(const std::string& item);

}  // namespace kestovar
