// The resource identity of each type: zone, owner name and, where a type can hold more than
// one record type, the record type; zone, owner name and probe id for probes. The order is
// the order of the type's import text.
#pragma once

#include <map>
#include <string>

#include "schema/host/identity.h"

namespace kestovar {

std::map<std::string, schema::IdentitySchema> ResourceIdentities();

}  // namespace kestovar
