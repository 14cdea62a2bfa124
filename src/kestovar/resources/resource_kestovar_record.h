// kestovar_record: one plain record set (owner name, type, TTL, record data) in a zone.
#pragma once

#include "base/result.h"
#include "kestovar/records/common.h"
#include "ksvrsdk/ksvrsdk.h"
#include "schema/framework/resource.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

schema::Resource resourceKestovarRecord();

base::Status resourceKestovarRecordCreate(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarRecordRead(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarRecordUpdate(schema::ResourceData& d, const schema::Meta& meta);
base::Status resourceKestovarRecordDelete(schema::ResourceData& d, const schema::Meta& meta);

// The record set the attributes describe; never fails.
base::Result<rRSetResource> newRRSetResource(const schema::ResourceData& d);

// Writes ttl, rdata and hostname from a record set read from the service.
base::Status populateResourceDataFromRRSet(const ksvrsdk::RRSet& rrset, schema::ResourceData& d);

// `ttl` text as a decimal integer with an optional sign; anything else is 0.
int64_t parseTTL(const std::string& text);

}  // namespace kestovar
