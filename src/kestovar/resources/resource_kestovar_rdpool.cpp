/*
 * Declares an "A" record set pool with a hand-out order and moves its data between attributes and
 * the service. Create, read, update and delete all begin by taking the client from the meta and
 * building the record set from the attributes. Create, update and delete then pass both, together
 * with the read function, to a shared change helper. Read uses only the key of the built record
 * set, fetches what the service holds and writes the attributes from it, or empties the identifier
 * when nothing was found.
 */
#include "kestovar/resources/resource_kestovar_rdpool.h"

#include <fmt/format.h>

#include "base/gofmt.h"
#include "base/log.h"
#include "kestovar/change/record_set_change.h"
#include "kestovar/checks/config_checks.h"
#include "kestovar/records/dns_forms.h"
#include "ksvrsdk/profile.h"
#include "schema/framework/validators.h"

namespace kestovar {

using schema::ValueType;

schema::Resource resourceKestovarRdpool() {
  schema::Resource r;
  r.description =
      "A resource-distribution pool of a Kestovar zone: an `A` record set whose records the "
      "service hands out in a chosen order.";
  r.schema = poolAttributes();
  // The name, zone, ttl and hostname attributes used further down are not declared here; they come
  // with poolAttributes, and this adds what is particular to this pool.
  r.schema.insert({
      {"rdata",
       {.type = ValueType::kSet,
        .required = true,
        .description = "The addresses of the pool's `A` records.",
        .elem = schema::ElemOf(ValueType::kString),
        .set = schema::HashStringElement}},
      {"order",
       {.type = ValueType::kString,
        .optional = true,
        .default_value = "ROUND_ROBIN",
        .description = "The order in which the service hands out the records: `ROUND_ROBIN`, "
                       "`FIXED` or `RANDOM` (upper case).",
        .validate = schema::StringInSlice({"ROUND_ROBIN", "FIXED", "RANDOM"}, false)}},
      {"description",
       {.type = ValueType::kString,
        .optional = true,
        .description = "A free description of the pool, at most 255 bytes.",
        .validate = schema::StringLenBetween(0, 255)}},
  });
  // Called once the shared and the pool's own attributes are both in the map, so it is handed the
  // complete schema.
  CompareNamesAsDns(r.schema);
  r.check_config = CheckRdpoolConfig;
  schema::SetImport(r, recordSetImportForm(false));
  r.create = resourceKestovarRdpoolCreate;
  r.read = resourceKestovarRdpoolRead;
  r.update = resourceKestovarRdpoolUpdate;
  r.destroy = resourceKestovarRdpoolDelete;
  return r;
}

base::Result<rRSetResource> newRRSetResourceFromRdpool(const schema::ResourceData& d) {
  ksvrsdk::RDPoolProfile profile;
  // The context names the profile schema and has to be set before RawProfile turns the record into
  // the raw form that the record set carries.
  profile.Context = std::string(ksvrsdk::ProfileSchemaRDPool);
  profile.Order = d.GetString("order");
  profile.Description = d.GetString("description");

  rRSetResource r;
  r.OwnerName = d.GetString("name");
  // The type is fixed and there is no attribute for it, so the key that read, update and delete
  // use is always that of an "A" record set.
  r.RRType = "A";
  r.RData = stringsOfSet(d.GetSet("rdata"));
  r.TTL = d.GetInt("ttl");
  r.Profile = profile.RawProfile();
  r.Zone = d.GetString("zone");
  return r;
}

base::Status resourceKestovarRdpoolCreate(schema::ResourceData& d, const schema::Meta& meta) {
  base::Log("[INFO] kestovar_rdpool create");
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = newRRSetResourceFromRdpool(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_rdpool create: {}", r->GoString());

  // The failure text carries the whole record set that was attempted, while update and delete use
  // a fixed prefix.
  return createRecordSet({**client, *r, d, meta, resourceKestovarRdpoolRead, "kestovar_rdpool",
                          fmt::format("create failed: {} -> ", r->GoString())});
}

base::Status resourceKestovarRdpoolRead(schema::ResourceData& d, const schema::Meta& meta) {
  base::Log("[INFO] kestovar_rdpool read");
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  // The full record set is built although only its key is needed, so that read looks under the
  // same key that create wrote.
  auto r = newRRSetResourceFromRdpool(d);
  if (!r.ok()) return r.error();

  auto found = readRecordSetOf(**client, r->RRSetKey(), "resource not found: ", "kestovar_rdpool");
  if (!found.ok()) return found.error();
  // Three outcomes are kept apart: a failed request returns its error and leaves the identifier
  // alone, an absent record set empties the identifier and succeeds, and a found one goes on
  // below.
  if (!found->has_value()) {
    d.SetId("");
    return base::Ok();
  }
  if (auto st = keepAllowOverwrite(d); !st.ok()) return st;
  const ksvrsdk::RRSet& rrset = **found;

  if (auto st = d.Set("hostname", hostnameOf(rrset.OwnerName, d.GetString("zone"))); !st.ok()) {
    return st;
  }

  // A record set without a profile exists but is not a pool, so this is an error and not an
  // absence; the identifier stays.
  if (rrset.Profile.is_null()) {
    return base::Error("RRSet.profile missing: invalid RDPool schema in: " + GoStringRRSet(rrset));
  }
  auto profile = ksvrsdk::GetRDPoolProfile(rrset.Profile);
  if (!profile.ok()) {
    return base::Error("RRSet.profile could not be unmarshalled: " + profile.error().message() +
                       "\n");
  }

  // The service's values replace the stored ones, so an order changed elsewhere from "FIXED" to
  // "RANDOM" shows up as a difference from the configuration.
  if (auto st = d.SetAll(
          {{"ttl", rrset.TTL}, {"description", profile->Description}, {"order", profile->Order}});
      !st.ok()) {
    return st;
  }

  // An answer without record data is written as an empty set and is not an error.
  if (auto st =
          d.Set("rdata", makeSetFromStrings(rrset.RData.value_or(std::vector<std::string>{})));
      !st.ok()) {
    return base::Error("rdata set failed: " + GoSyntaxError(st.error()));
  }
  return base::Ok();
}

base::Status resourceKestovarRdpoolUpdate(schema::ResourceData& d, const schema::Meta& meta) {
  base::Log("[INFO] kestovar_rdpool update");
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = newRRSetResourceFromRdpool(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_rdpool update: {}", r->String());

  // The helper gets the complete record set built from the attributes, not just the fields that
  // changed.
  return updateRecordSet({**client, *r, d, meta, resourceKestovarRdpoolRead, "kestovar_rdpool",
                          "resource update failed: "});
}

base::Status resourceKestovarRdpoolDelete(schema::ResourceData& d, const schema::Meta& meta) {
  base::Log("[INFO] kestovar_rdpool delete");
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = newRRSetResourceFromRdpool(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_rdpool delete: {}", r->String());

  return deleteRecordSet({**client, *r, d, meta, resourceKestovarRdpoolRead, "kestovar_rdpool",
                          "resource delete failed: "});
}

}  // namespace kestovar
