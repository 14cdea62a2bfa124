// List resources for `terraform query`: the record sets, pools or probes of one zone, found by
// one walk over the zone's record sets (and, for probes, one probe listing per "A" record set).
#pragma once

#include <map>
#include <string>

#include "schema/framework/list_resource.h"

namespace kestovar {

std::map<std::string, schema::ListResourceDefinition> ListResources();

}  // namespace kestovar
