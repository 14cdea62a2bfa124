// kestovar_record_value: one value of a plain record set that other configurations (or people)
// may also write, such as one verification text of an apex TXT set or one NS delegation. The
// other values of the record set are never changed (see record_value_change.h).
#pragma once

#include "schema/framework/resource.h"

namespace kestovar {

schema::Resource resourceKestovarRecordValue();

}  // namespace kestovar
