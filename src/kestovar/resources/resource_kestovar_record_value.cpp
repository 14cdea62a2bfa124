/*
 * Manages a single value inside a record set that others may write too. Create and delete check
 * the key and TTL, then pack the key, value, TTL and identifier into a ValueChange and leave the
 * work on the record set to AddRecordValue and RemoveRecordValue. Read only asks whether the value
 * is still present, and update sends nothing. The identifier doubles as the import text, so
 * valueIdOf and importValue must keep the same order of parts.
 */
#include "kestovar/resources/resource_kestovar_record_value.h"

#include <fmt/format.h>

#include "base/gofmt.h"
#include "base/log.h"
#include "kestovar/change/record_value_change.h"
#include "kestovar/checks/config_values.h"
#include "kestovar/checks/record_checks.h"
#include "kestovar/records/common.h"
#include "kestovar/records/dns_forms.h"
#include "kestovar/records/record_values.h"
#include "schema/framework/validators.h"

namespace kestovar {

namespace {

constexpr const char* kTypeName = "kestovar_record_value";
// Used when the ttl attribute is empty. The schema declares no default for ttl, so an unset one
// stays recognisable as unset until valueChangeOf replaces it with this number.
constexpr int64_t kNewRecordSetTTL = 3600;
constexpr const char* kImportForm = "ZONE/NAME/TYPE/VALUE";

ksvrsdk::RRSetKey valueKeyOf(const schema::ResourceData& d) {
  // Filled by position as zone, type, name, whereas the identifier runs zone, name, type. The
  // fields are given as strings, so a swapped pair would still compile and address another record
  // set.
  return {d.GetString("zone"), d.GetString("type"), d.GetString("name")};
}

// The identifier, also the import text: zone, name, type and value joined by "/".
std::string valueIdOf(const schema::ResourceData& d) {
  // Zone "example.com.", name "www", type "TXT" and value "a/b" give "example.com./www/TXT/a/b".
  // The value has to come last because it is the part that may contain a slash.
  return fmt::format("{}/{}/{}/{}", d.GetString("zone"), d.GetString("name"), d.GetString("type"),
                     d.GetString("value"));
}

// An empty ttl becomes 3600 and "300" becomes 300. A text that is not a number would become 0, but
// createValue and deleteValue both call checkedValueKey first and stop there.
ValueChange valueChangeOf(const ksvrsdk::Client& client, schema::ResourceData& d) {
  const std::string ttl = d.GetString("ttl");
  return {client,
          valueKeyOf(d),
          d.GetString("value"),
          ttl.empty() ? kNewRecordSetTTL : schema::ParseWholeNumber(ttl).value_or(0),
          d,
          valueIdOf(d)};
}

// Runs before a change is built, and puts the caller's prefix in front of either error. An empty
// ttl is accepted here because it selects the default.
base::Status checkedValueKey(const schema::ResourceData& d, const char* failed) {
  if (auto st = checkRecordSetKey(valueKeyOf(d)); !st.ok()) return st.error().WithPrefix(failed);
  const std::string ttl = d.GetString("ttl");
  if (!ttl.empty() && !schema::ParseWholeNumber(ttl)) {
    return base::Error(fmt::format("{}ttl {} is not a whole number", failed, base::GoQuote(ttl)));
  }
  return base::Ok();
}

base::Status createValue(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  if (auto st = checkedValueKey(d, "create failed: "); !st.ok()) return st;
  base::Logf("[INFO] {} create: {}", kTypeName, valueIdOf(d));
  return AddRecordValue(valueChangeOf(**client, d));
}

base::Status readValue(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  const ksvrsdk::RRSetKey key = valueKeyOf(d);
  if (auto st = checkRecordSetKey(key); !st.ok()) return st;
  auto found = ReadSharedRecordSet(**client, key, kFromSnapshot);
  if (!found.ok()) return found.error();
  // A missing record set and a record set without the value both count as gone. The test of *found
  // has to come first, since the second half dereferences it. HoldsValue is given the type along
  // with the values, and absent record data counts as an empty list.
  if (!*found || !HoldsValue(key.Type, (*found)->RData.value_or(std::vector<std::string>{}),
                             d.GetString("value"))) {
    base::Logf("[INFO] {}: the record set {} does not hold the value {}", kTypeName, key.URI(),
               base::GoQuote(d.GetString("value")));
    d.SetId("");
  }
  // No attribute is written back, so a record set whose TTL differs from the configured one does
  // not show as a difference.
  return base::Ok();
}

// Only `ttl` changes in place, and it is used only when the record set is created.
base::Status updateValue(schema::ResourceData&, const schema::Meta&) {
  base::Logf("[DEBUG] {}: ttl is used only when the record set is created; nothing is sent",
             kTypeName);
  return base::Ok();
}

base::Status deleteValue(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  if (auto st = checkedValueKey(d, "delete failed: "); !st.ok()) return st;
  base::Logf("[INFO] {} delete: {}", kTypeName, valueIdOf(d));
  return RemoveRecordValue(valueChangeOf(**client, d));
}

// "ZONE/NAME/TYPE/VALUE": the value is everything after the third "/", so it may hold "/"
// itself (zone, name and type never do).
base::Status importValue(schema::ResourceData& d, const schema::Meta&) {
  const std::string text = d.Id();
  std::vector<std::string> parts;
  size_t start = 0;
  // Cuts at the first three slashes at most. "example.com./@/TXT/a/b" gives "example.com.", "@",
  // "TXT" and then the rest, "a/b". A text with fewer slashes leaves the loop early and ends up
  // with fewer than four parts, so "example.com./www" gives two and is refused below.
  for (int i = 0; i < 3; ++i) {
    const size_t slash = text.find('/', start);
    if (slash == std::string::npos) break;
    parts.push_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  parts.push_back(text.substr(start));
  bool empty_part = false;
  // Catches texts with enough slashes but a gap, such as "example.com.//TXT/a", where the name
  // would be empty.
  for (const auto& part : parts) empty_part = empty_part || part.empty();
  if (parts.size() != 4 || empty_part) {
    return base::Error(fmt::format(
        "unexpected import identifier {}: expected {} (4 non-empty parts separated by \"/\"; "
        "the value is everything after the third \"/\")",
        base::GoQuote(text), kImportForm));
  }
  if (auto st = d.SetAll(
          {{"zone", parts[0]}, {"name", parts[1]}, {"type", parts[2]}, {"value", parts[3]}});
      !st.ok()) {
    return st;
  }
  // Must follow SetAll, because valueIdOf builds the identifier from the attributes just written.
  d.SetId(valueIdOf(d));
  return base::Ok();
}

// Checks at plan time what can be judged from texts already known, and returns the findings as
// diagnostics tied to the attribute concerned. It collects them all and does not stop at the
// first.
schema::Diagnostics checkValueConfig(const schema::Value& config) {
  schema::Diagnostics out;
  auto type = KnownText(AttributeOf(config, "type"));
  auto value = KnownText(AttributeOf(config, "value"));
  // Both are needed, since what counts as valid data depends on the record type; if either is not
  // known yet, the check is skipped.
  if (type && value) {
    for (const auto& f : CheckRdata(*type, *value)) {
      out.push_back({f.severity,
                     fmt::format("{}: value {} {}", kTypeName, base::GoQuote(*value), f.message),
                     "", schema::Path::Root("value")});
    }
  }
  if (auto ttl = KnownText(AttributeOf(config, "ttl"))) {
    // A text that does not parse gives no finding here; the attribute's own WholeNumberString
    // validator covers that case.
    if (auto n = schema::ParseWholeNumber(*ttl)) {
      if (auto f = CheckTTLValue(*n)) {
        out.push_back({f->severity,
                       fmt::format("{}: ttl {} {}", kTypeName, base::GoQuote(*ttl), f->message), "",
                       schema::Path::Root("ttl")});
      }
    }
  }
  return out;
}

// Shared by zone, name and type, so the three parts of the key follow one rule: required, checked
// by validateKeyPart, and replaced on change.
schema::Schema keyAttribute(std::string description) {
  return {.type = schema::ValueType::kString,
          .required = true,
          .force_new = true,
          .description = std::move(description),
          .validate = validateKeyPart()};
}

}  // namespace

schema::Resource resourceKestovarRecordValue() {
  using schema::ValueType;
  schema::Resource r;
  r.description =
      "One value of a plain record set that others may also write: one text of an apex TXT set, "
      "one CAA or MX record, one NS delegation. A create adds the value (and creates the record "
      "set when there is none), a destroy removes it (and deletes the record set when no other "
      "value is left); the record set's other values are sent back as the service holds them, "
      "never changed. A record set with a pool profile is refused. See the guide on sharing "
      "record sets for what this can and cannot guarantee.";
  // The key parts and the value all force a replacement, which leaves ttl as the one attribute
  // whose change can reach updateValue.
  r.schema = {
      {"zone", keyAttribute("The zone that holds the record set, for example `example.com.`. "
                            "Changing it replaces the value.")},
      {"name", keyAttribute("The owner name of the record set: a name relative to the zone "
                            "(`www`, `@` for the apex) or a fully qualified name ending in "
                            "`.`. Changing it replaces the value.")},
      {"type", keyAttribute("The record type, for example `TXT`, `CAA`, `MX` or `NS`. "
                            "Changing it replaces the value.")},
      {"value",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The data of this one record, as in `rdata` of `kestovar_record`: the "
                       "text of a TXT record (zone-file quotes optional), `0 issue \"ca.example\"` "
                       "for CAA, `10 mail.example.com.` for MX, a name server for NS. Compared "
                       "with the record set's values as DNS compares them. Checked by `type` "
                       "when planning. Changing it replaces the value.",
        .same_in_form = SameRdataText()}},
      {"ttl",
       {.type = ValueType::kString,
        .optional = true,
        .description = "The time to live in seconds, as decimal text, of a record set this "
                       "create makes (default `3600`); a record set already there keeps its "
                       "own, and a change of it sends nothing.",
        .validate = schema::WholeNumberString(),
        .same_in_form = SameTTLText()}},
  };
  CompareNamesAsDns(r.schema);
  r.check_config = checkValueConfig;
  // The import is set up by hand here because the text has a fourth part, the value, that a record
  // set's own import does not carry.
  r.import_form = kImportForm;
  r.importer = importValue;
  r.create = createValue;
  r.read = readValue;
  r.update = updateValue;
  r.destroy = deleteValue;
  return r;
}

}  // namespace kestovar
