// kestovar_geo_group and kestovar_ip_group: account-level directional groups, named once per
// account (geo groups by region codes, IP groups by ranges, networks and addresses), which
// directional pools refer to. Identifier and import text "ACCOUNT/NAME".
#pragma once

#include "schema/framework/resource.h"

namespace kestovar {

schema::Resource resourceKestovarGeoGroup();
schema::Resource resourceKestovarIPGroup();

}  // namespace kestovar
