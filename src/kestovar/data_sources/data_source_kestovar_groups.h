// The account data sources: kestovar_accounts, and kestovar_geo_groups / kestovar_ip_groups, an
// account's directional groups over all pages, optionally only those whose name holds a query.
#pragma once

#include "schema/framework/resource.h"

namespace kestovar {

schema::Resource dataSourceKestovarAccounts();
schema::Resource dataSourceKestovarGeoGroups();
schema::Resource dataSourceKestovarIPGroups();

}  // namespace kestovar
