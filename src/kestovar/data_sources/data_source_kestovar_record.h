// The record-set data sources: kestovar_record reads one record set by zone, name and type;
// kestovar_records lists the record sets of a zone, all pages, filtered by type and name.
#pragma once

#include "base/result.h"
#include "schema/framework/resource.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

schema::Resource dataSourceKestovarRecord();
base::Status dataSourceKestovarRecordRead(schema::ResourceData& d, const schema::Meta& meta);

schema::Resource dataSourceKestovarRecords();
base::Status dataSourceKestovarRecordsRead(schema::ResourceData& d, const schema::Meta& meta);

}  // namespace kestovar
