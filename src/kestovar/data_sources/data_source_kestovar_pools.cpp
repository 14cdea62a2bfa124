/*
 * Turns three pool resource types into read-only data sources without repeating their schemas or
 * read code. poolDataSource takes a finished resource, derives the data source schema from its
 * attributes and the given key, and wraps the resource's own read. At read time the wrapper builds
 * the record id from the configured name and zone and passes it with that read to
 * readThroughResource.
 */
#include "kestovar/data_sources/data_source_kestovar_pools.h"

#include <fmt/format.h>

#include "kestovar/data_sources/data_source_bridge.h"
#include "kestovar/records/common.h"
#include "kestovar/resources/resource_kestovar_dirpool.h"
#include "kestovar/resources/resource_kestovar_rdpool.h"
#include "kestovar/resources/resource_kestovar_tcpool.h"
#include "schema/framework/data_source.h"

namespace kestovar {
namespace {

const std::map<std::string, std::string> kPoolKey = {
    {"zone", "The zone that holds the pool, for example `example.com.`."},
    {"name", "The owner name of the pool's record set, relative to the zone or fully qualified."},
};

// The data source of a pool resource type: its key attributes as inputs, the rest (but the
// create's allow_overwrite) read by the type's read. A record set that is not such a pool fails
// with the read's error.
schema::Resource poolDataSource(const schema::Resource& resource, const std::string& type_name,
                                const std::string& kind, std::map<std::string, std::string> key) {
  schema::Resource r;
  r.description = fmt::format(
      "Reads one {} of a Kestovar zone with every attribute of the `{}` resource type. A pool "
      "the service does not have is an error.",
      kind, type_name);
  schema::SchemaMap attributes = resource.schema;
  attributes.erase(kAllowOverwrite);
  r.schema = schema::DataSourceSchema(attributes, key);
  schema::CrudFunc read = resource.read;
  // Captures copies of the read and the type name: both parameters refer to temporaries of the
  // caller, which are gone by the time the lambda runs.
  r.read = [read, type_name](schema::ResourceData& d, const schema::Meta& meta) {
    const ksvrsdk::RRSetKey key{d.GetString("zone"), d.GetString("type"), d.GetString("name")};
    rRSetResource record;
    record.OwnerName = key.Name;
    record.Zone = key.Zone;
    // Serves as descriptive text only: an empty type is shown as A here, while `key` and d keep
    // the empty value.
    const std::string what =
        fmt::format("pool record set {}",
                    ksvrsdk::RRSetKey{key.Zone, key.Type.empty() ? "A" : key.Type, key.Name}.URI());
    return readThroughResource(d, meta, read, record.ID(), type_name, what);
  };
  return r;
}

}  // namespace

schema::Resource dataSourceKestovarTcpool() {
  return poolDataSource(resourceKestovarTcpool(), "kestovar_tcpool", "traffic-controller pool",
                        kPoolKey);
}

schema::Resource dataSourceKestovarRdpool() {
  return poolDataSource(resourceKestovarRdpool(), "kestovar_rdpool", "resource-distribution pool",
                        kPoolKey);
}

schema::Resource dataSourceKestovarDirpool() {
  // Copied so that `type` becomes an input of this data source alone; the other two use the shared
  // map as it stands.
  auto key = kPoolKey;
  key["type"] = "The record type of the pool's record set, for example `A`.";
  return poolDataSource(resourceKestovarDirpool(), "kestovar_dirpool", "directional pool", key);
}

}  // namespace kestovar
