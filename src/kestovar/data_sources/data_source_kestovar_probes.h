// kestovar_probes: the probes of an "A" record set, with the identifier each one's import needs.
#pragma once

#include "base/result.h"
#include "schema/framework/resource.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

schema::Resource dataSourceKestovarProbes();
base::Status dataSourceKestovarProbesRead(schema::ResourceData& d, const schema::Meta& meta);

}  // namespace kestovar
