// The pool data sources kestovar_tcpool, kestovar_rdpool and kestovar_dirpool: one pool, read
// only, with every attribute of its resource type, read by that type's own read.
#pragma once

#include "schema/framework/resource.h"

namespace kestovar {

schema::Resource dataSourceKestovarTcpool();
schema::Resource dataSourceKestovarRdpool();
schema::Resource dataSourceKestovarDirpool();

}  // namespace kestovar
