// What a planned destroy of a record set takes with it, shown as warnings by `terraform plan
// -destroy` and by any plan that destroys: the probes, notifications and events the service
// keeps below a pool record set. The service deletes them
// with the record set; the warning names them while there is still time to keep them.
#pragma once

#include <map>
#include <string>

#include "schema/framework/provider.h"

namespace kestovar {

std::map<std::string, schema::DestroyCheckFunc> RecordSetDestroyChecks();

}  // namespace kestovar
