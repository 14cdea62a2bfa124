/*
 * Maps one plain record set between its attributes and the service. Create and update build the
 * record set, refuse a TTL text that is not a number, and pass the rest to shared change helpers
 * along with the read function. Read looks the record set up by key and lets
 * populateResourceDataFromRRSet write the answer back. TTL is text in the attributes and a number
 * in the record set, so it is converted in both directions.
 */
#include "kestovar/resources/resource_kestovar_record.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/gofmt.h"
#include "base/log.h"
#include "kestovar/change/record_set_change.h"
#include "kestovar/checks/config_checks.h"
#include "kestovar/records/dns_forms.h"
#include "schema/framework/validators.h"

namespace kestovar {

namespace {

// Gives empty text when GetOk reports no value, so a caller cannot tell an unset attribute from an
// empty one.
std::string getOkString(const schema::ResourceData& d, const std::string& key) {
  auto [value, ok] = d.GetOk(key);
  return ok ? value.AsString() : std::string();
}

// A TTL that is not a whole number would go out as 0; the validator refuses it at plan time when
// the value is known, and this before the request when it was not.
base::Status checkTTL(const schema::ResourceData& d) {
  // For example "300" passes, while "5m" is refused with the text quoted in the message.
  const std::string ttl = d.GetString("ttl");
  if (schema::ParseWholeNumber(ttl)) return base::Ok();
  return base::Error(fmt::format("ttl {} is not a whole number", base::GoQuote(ttl)));
}

}  // namespace

schema::Resource resourceKestovarRecord() {
  using schema::ValueType;
  schema::Resource r;
  r.description =
      "A DNS resource record set of a Kestovar zone: the records of one owner name and record "
      "type, with their TTL.";
  // Zone, name and type locate the record set, so a change to one of them replaces it; rdata and
  // ttl can be updated in place. Unlike in the pool resources, ttl is a string here, with its
  // default given as text.
  r.schema = {
      {"zone",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The zone that holds the record set, for example `example.com.`. Changing "
                       "it replaces the record set.",
        .validate = validateKeyPart()}},
      {"name",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The owner name of the record set: a name relative to the zone (`www`) "
                       "or a fully qualified name ending in `.`. Changing it replaces the record "
                       "set.",
        .validate = validateKeyPart()}},
      {"type",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The record type, for example `A`, `AAAA`, `CNAME`, `MX` or `TXT`. "
                       "Changing it replaces the record set.",
        .validate = validateKeyPart()}},
      {"rdata",
       {.type = ValueType::kSet,
        .required = true,
        .description = "The record data, one text per record: an address for `A` records, a "
                       "name for `CNAME` records, the text for `TXT` records (zone-file quotes "
                       "optional). Checked by `type` when planning.",
        .elem = schema::ElemOf(ValueType::kString),
        .set = schema::HashStringElement,
        .same_in_form = SameRdataStrings()}},
      {"ttl",
       {.type = ValueType::kString,
        .optional = true,
        .default_value = "3600",
        .description = "The time to live in seconds, as decimal text.",
        .validate = schema::WholeNumberString(),
        .same_in_form = SameTTLText()}},
      {kAllowOverwrite, allowOverwriteAttribute()},
      {"hostname",
       {.type = ValueType::kString,
        .computed = true,
        .description = "The fully qualified name of the record set, as the service reports it."}},
  };
  CompareNamesAsDns(r.schema);
  r.check_config = CheckRecordConfig;
  schema::SetImport(r, recordSetImportForm(true));
  r.create = resourceKestovarRecordCreate;
  r.read = resourceKestovarRecordRead;
  r.update = resourceKestovarRecordUpdate;
  r.destroy = resourceKestovarRecordDelete;
  return r;
}

// parseTTL("300") is 300 and parseTTL("5m") is 0. The 0 does not tell a bad text from a real zero,
// which is why create and update call checkTTL before they send anything.
int64_t parseTTL(const std::string& text) { return schema::ParseWholeNumber(text).value_or(0); }

base::Result<rRSetResource> newRRSetResource(const schema::ResourceData& d) {
  rRSetResource r;
  r.OwnerName = getOkString(d, "name");
  r.RRType = getOkString(d, "type");
  r.Zone = getOkString(d, "zone");
  // RData is optional: with no rdata attribute it stays unset, which differs from being set to an
  // empty list.
  if (auto [rdata, ok] = d.GetOk("rdata"); ok) r.RData = stringsOfSet(rdata.AsSet());
  r.TTL = parseTTL(getOkString(d, "ttl"));
  return r;
}

base::Status populateResourceDataFromRRSet(const ksvrsdk::RRSet& rrset, schema::ResourceData& d) {
  const std::string zone = d.GetString("zone");
  const std::string type = d.GetString("type");

  // Written as text because the attribute is a string: a TTL of 3600 becomes "3600".
  if (auto st = d.Set("ttl", std::to_string(rrset.TTL)); !st.ok()) return st;

  std::vector<std::string> rdata = rrset.RData.value_or(std::vector<std::string>{});
  // The type comes from the attributes, not from the answer. TXT entries are decoded to the plain
  // text before they are stored. An entry that cannot be decoded stays as the service sent it and
  // is only logged, so one odd entry does not make the whole read fail.
  if (type == "TXT") {
    for (auto& entry : rdata) {
      auto text = decodeTXTEntry(entry);
      if (text.ok()) {
        entry = *text;
      } else {
        base::Logf("[INFO] TXT answer parse error: {}", text.error().message());
      }
    }
  }
  // Stored as a set, so the order in which the service lists the records does not matter.
  if (auto st = d.Set("rdata", makeSetFromStrings(rdata)); !st.ok()) {
    return base::Error("kestovar_record.rdata set failed: " + GoSyntaxError(st.error()));
  }

  return d.Set("hostname", hostnameOf(rrset.OwnerName, zone));
}

base::Status resourceKestovarRecordCreate(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = newRRSetResource(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_record create: {}", r->String());
  // Stands before the request because newRRSetResource accepts a bad TTL text and turns it into 0.
  // The prefix is the one the helper is given, so both kinds of failure read alike.
  if (auto st = checkTTL(d); !st.ok()) return st.error().WithPrefix("create failed: ");
  return createRecordSet(
      {**client, *r, d, meta, resourceKestovarRecordRead, "kestovar_record", "create failed: "});
}

base::Status resourceKestovarRecordRead(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  // Only the key is used from this record set; the TTL and data in it are what the attributes held
  // before the read.
  auto r = newRRSetResource(d);
  if (!r.ok()) return r.error();

  auto found = readRecordSetOf(**client, r->RRSetKey(), "not found: ", "kestovar_record");
  if (!found.ok()) return found.error();
  // An absent record set is not an error: emptying the identifier marks the resource as gone. A
  // failed lookup has already returned above with the identifier untouched.
  if (!found->has_value()) {
    d.SetId("");
    return base::Ok();
  }
  if (auto st = keepAllowOverwrite(d); !st.ok()) return st;
  return populateResourceDataFromRRSet(**found, d);
}

base::Status resourceKestovarRecordUpdate(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = newRRSetResource(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_record update: {}", r->String());
  // Repeated from create, since the text may have changed since then.
  if (auto st = checkTTL(d); !st.ok()) return st.error().WithPrefix("update failed: ");
  return updateRecordSet(
      {**client, *r, d, meta, resourceKestovarRecordRead, "kestovar_record", "update failed: "});
}

base::Status resourceKestovarRecordDelete(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = newRRSetResource(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_record delete: {}", r->String());
  // No TTL check here, unlike create and update: a text that does not parse goes along as 0 and
  // does not stop the delete.
  return deleteRecordSet(
      {**client, *r, d, meta, resourceKestovarRecordRead, "kestovar_record", "delete failed: "});
}

}  // namespace kestovar
