/*
 * Manages a DNS record set as a resource: it declares the attributes and maps them to and from the
 * service's record set. newRRSetResource gathers the attributes for the create, read, update and
 * delete functions, and populateResourceDataFromRRSet writes what a read found back into the
 * resource data. Create and update both end in a read, so the attributes kept afterwards come from
 * the service and not from the request. The create sets the resource identifier, and a read that
 * finds nothing clears it.
 */
#include "kestovar/resource_kestovar_record.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "base/log.h"
#include "kestovar/go_format.h"

namespace kestovar {

namespace {

// Falls back to empty text when GetOk reports no value, so callers need no check of their own;
// parseTTL turns that empty text into 0.
std::string getOkString(const schema::ResourceData& d, const std::string& key) {
  auto [value, ok] = d.GetOk(key);
  return ok ? value.AsString() : std::string();
}

}  // namespace

schema::Resource resourceKestovarRecord() {
  using schema::ValueType;
  schema::Resource r;
  r.description =
      "A DNS resource record set of a Kestovar zone: the records of one owner name and record "
      "type, with their TTL.";
  // `zone`, `name` and `type` carry force_new because they make up the key that finds the record
  // set, and an update can only address the set under its present key. `ttl` is text here:
  // parseTTL converts it on the way out and std::to_string on the way back.
  r.schema = {
      {"zone",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The zone that holds the record set, for example `example.com.`. Changing "
                       "it replaces the record set."}},
      {"name",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The owner name of the record set: a name relative to the zone (`www`) "
                       "or a fully qualified name ending in `.`. Changing it replaces the record "
                       "set."}},
      {"type",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The record type, for example `A`, `AAAA`, `CNAME`, `MX` or `TXT`. "
                       "Changing it replaces the record set."}},
      {"rdata",
       {.type = ValueType::kSet,
        .required = true,
        .description = "The record data, one text per record: an address for `A` records, a "
                       "name for `CNAME` records, the text without its quotes for `TXT` "
                       "records.",
        .elem = schema::ElemOf(ValueType::kString),
        .set = schema::HashStringElement}},
      {"ttl",
       {.type = ValueType::kString,
        .optional = true,
        .default_value = "3600",
        .description = "The time to live in seconds, as decimal text."}},
      {"hostname",
       {.type = ValueType::kString,
        .computed = true,
        .description = "The fully qualified name of the record set, as the service reports it."}},
  };
  schema::SetImport(r, recordSetImportForm(true));
  r.create = resourceKestovarRecordCreate;
  r.read = resourceKestovarRecordRead;
  r.update = resourceKestovarRecordUpdate;
  r.destroy = resourceKestovarRecordDelete;
  return r;
}

// Returns 0 for text that is not a whole decimal int64, such as empty text, `3600s` or a number
// that overflows. from_chars accepts a leading minus but no plus, so one plus is stripped by hand:
// `+300` gives 300, and `-5` gives -5.
int64_t parseTTL(const std::string& text) {
  std::string_view s = text;
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    // Without this check `+-5` would lose its plus and be read as -5.
    if (!s.empty() && s.front() == '-') return 0;
  }
  if (s.empty() || s.front() == '+') return 0;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Both conditions are needed: `ec` reports overflow and text without digits, while the end
  // pointer catches trailing characters. For `60x` from_chars stops after 60 and reports success.
  if (ec != std::errc() || end != s.data() + s.size()) return 0;
  return v;
}

// Reads the attributes and not the identifier, so it works before a create has set one. A ttl that
// is not a number becomes 0 rather than an error.
base::Result<rRSetResource> newRRSetResource(const schema::ResourceData& d) {
  rRSetResource r;
  r.OwnerName = getOkString(d, "name");
  r.RRType = getOkString(d, "type");
  r.Zone = getOkString(d, "zone");
  if (auto [rdata, ok] = d.GetOk("rdata"); ok) r.RData = stringsOfSet(rdata.AsSet());
  r.TTL = parseTTL(getOkString(d, "ttl"));
  return r;
}

// Treats a TXT entry as a JSON string literal: the text `a b` inside double quotes comes back
// without them, and escapes are resolved. A JSON null gives empty text; a number such as 12 gives
// an error.
base::Result<std::string> decodeTXTEntry(const std::string& entry) {
  nlohmann::json v;
  try {
    v = nlohmann::json::parse(entry);
  } catch (const nlohmann::json::exception& e) {
    return base::Error(e.what());
  }
  if (v.is_null()) return std::string();
  if (!v.is_string()) {
    return base::Error("json: cannot unmarshal " + std::string(v.type_name()) +
                       " into Go value of type string");
  }
  // The value is known to be a string here, so get cannot throw a type error outside the try
  // block.
  return v.get<std::string>();
}

// Zone and type are taken from the resource data, not from the answer: the type decides whether
// entries are decoded as TXT, and the zone is needed to build the hostname.
base::Status populateResourceDataFromRRSet(const ksvrsdk::RRSet& rrset, schema::ResourceData& d) {
  const std::string zone = d.GetString("zone");
  const std::string type = d.GetString("type");

  (void)d.Set("ttl", std::to_string(rrset.TTL));

  std::vector<std::string> rdata = rrset.RData.value_or(std::vector<std::string>{});
  if (type == "TXT") {
    for (auto& entry : rdata) {
      auto text = decodeTXTEntry(entry);
      if (text.ok()) {
        entry = *text;
      } else {
        // An entry that does not decode stays in the list as the service sent it; the read goes on
        // and only the log mentions it.
        base::Logf("[INFO] TXT answer parse error: {}", text.error().message());
      }
    }
  }
  if (auto st = d.Set("rdata", makeSetFromStrings(rdata)); !st.ok()) {
    return base::Error("kestovar_record.rdata set failed: " + GoSyntaxError(st.error()));
  }

  (void)d.Set("hostname", hostnameOf(rrset.OwnerName, zone));
  return base::Ok();
}

base::Status resourceKestovarRecordCreate(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = newRRSetResource(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_record create: {}", r->String());

  auto created = (*client)->RRSets.Create(r->RRSetKey(), r->RRSet());
  if (!created.ok()) return created.error().WithPrefix("create failed: ");

  // Set between the create and the read: a read that fails still leaves the identifier of a record
  // set that was created, and a read that finds nothing can clear it without it being put back.
  d.SetId(r->ID());
  base::Logf("[INFO] kestovar_record.id: {}", d.Id());
  return resourceKestovarRecordRead(d, meta);
}

base::Status resourceKestovarRecordRead(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = newRRSetResource(d);
  if (!r.ok()) return r.error();

  auto found = readRecordSet(**client, r->RRSetKey(), "not found: ");
  if (!found.ok()) return found.error();
  // The result has two layers: an error means the lookup failed, an empty optional means the
  // record set does not exist. Only the second clears the identifier.
  if (!found->has_value()) {
    d.SetId("");
    return base::Ok();
  }
  return populateResourceDataFromRRSet(**found, d);
}

base::Status resourceKestovarRecordUpdate(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = newRRSetResource(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_record update: {}", r->String());

  auto updated = (*client)->RRSets.Update(r->RRSetKey(), r->RRSet());
  if (!updated.ok()) return updated.error().WithPrefix("update failed: ");
  return resourceKestovarRecordRead(d, meta);
}

base::Status resourceKestovarRecordDelete(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = newRRSetResource(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_record delete: {}", r->String());

  // Only the key goes into the request; the other fields of `r` have no part in it.
  auto deleted = (*client)->RRSets.Delete(r->RRSetKey());
  if (!deleted.ok()) return deleted.error().WithPrefix("delete failed: ");
  return base::Ok();
}

}  // namespace kestovar
