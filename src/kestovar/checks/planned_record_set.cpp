/*
 * A resource object is turned into a record set key plus the host names its data points at.
 * PlannedRecordSetOf looks up the resource type, reads zone, name and type, and keeps them twice:
 * as written, for messages, and folded, for comparison. TargetsOf and RecordSetKeyText also serve
 * the live side, so planned and listed record sets yield equal strings for equal names.
 */
#include "kestovar/checks/planned_record_set.h"

#include <fmt/format.h>

#include "base/gofmt.h"
#include "kestovar/checks/config_values.h"
#include "kestovar/records/dns_compare.h"

namespace kestovar {

namespace {

struct PlannedKind {
  const char* type_name;
  const char* fixed_type;  // the pools that are always "A"; none: the `type` attribute
};

const PlannedKind kPlannedKinds[] = {
    {"kestovar_record", nullptr},
    {"kestovar_tcpool", "A"},
    {"kestovar_rdpool", "A"},
    {"kestovar_dirpool", nullptr},
};

// The table decides which resource types take part in the checks; for a type not in it,
// PlannedRecordSetOf returns none.
const PlannedKind* plannedKindOf(const std::string& type_name) {
  for (const auto& kind : kPlannedKinds) {
    if (type_name == kind.type_name) return &kind;
  }
  return nullptr;
}

std::vector<std::string> rdataTexts(const schema::Value& object) {
  std::vector<std::string> out;
  for (const auto& element : KnownElements(AttributeOf(object, "rdata"))) {
    // A block element carries its data in `host`, a plain element is the data itself. A block
    // whose host is unknown is left out, so the result may be shorter than the configuration's
    // list.
    const schema::Value* text = element.type().kind() == schema::TypeKind::kObject
                                    ? AttributeOf(element, "host")
                                    : &element;
    if (auto known = KnownText(text)) out.push_back(*known);
  }
  return out;
}

// The field of record data that names the target, by type.
std::optional<size_t> targetField(const std::string& rrtype) {
  if (rrtype == "MX") return 1;
  if (rrtype == "SRV") return 3;
  if (rrtype == "NS") return 0;
  return std::nullopt;
}

}  // namespace

std::string RecordSetKeyText(const std::string& zone_key, const std::string& owner,
                             const std::string& rrtype) {
  return fmt::format("{} {} {}", zone_key, owner, rrtype);
}

std::vector<std::string> TargetsOf(const std::string& rrtype, const std::vector<std::string>& rdata,
                                   const std::string& zone) {
  std::vector<std::string> out;
  const auto field = targetField(UpperASCII(rrtype));
  if (!field) return out;
  for (const auto& data : rdata) {
    const auto fields = RdataFields(data);
    // The target is the last field of each of these types, so the index also fixes the field
    // count: MX data "10 mail.example.com." has two fields and its target at index 1, while data
    // with a field more or less is skipped.
    if (fields.size() != *field + 1) continue;
    std::string target = AbsoluteOwner(fields[*field], zone);
    if (!target.empty()) out.push_back(std::move(target));
  }
  return out;
}

bool PlannedRecordSet::SameKey(const PlannedRecordSet& other) const {
  return zone_key == other.zone_key && owner == other.owner && rrtype == other.rrtype;
}

std::string PlannedRecordSet::Describe() const {
  std::string out =
      fmt::format("{} (zone {}, name {}", type_name, base::GoQuote(zone), base::GoQuote(name));
  if (!type.empty()) out += fmt::format(", type {}", base::GoQuote(type));
  return out + ")";
}

std::string PlannedRecordSet::Hostname() const { return owner + "."; }

std::string PlannedRecordSet::KeyText() const { return RecordSetKeyText(zone_key, owner, rrtype); }

std::optional<PlannedRecordSet> PlannedRecordSetOf(const std::string& type_name,
                                                   const schema::Value& object) {
  const PlannedKind* kind = plannedKindOf(type_name);
  if (kind == nullptr) return std::nullopt;
  auto zone = KnownText(AttributeOf(object, "zone"));
  auto name = KnownText(AttributeOf(object, "name"));
  auto type = kind->fixed_type != nullptr ? std::optional<std::string>(kind->fixed_type)
                                          : KnownText(AttributeOf(object, "type"));
  // An empty name is let through, unlike an empty zone or type; AbsoluteOwner gets it as written.
  if (!zone || !name || !type || zone->empty() || type->empty()) return std::nullopt;
  PlannedRecordSet out;
  out.type_name = type_name;
  out.zone = *zone;
  out.name = *name;
  // Left empty for a fixed-type pool so that Describe does not show a type the configuration never
  // wrote; rrtype below still becomes "A".
  out.type = kind->fixed_type != nullptr ? std::string() : *type;
  out.zone_key = FoldName(*zone);
  out.owner = AbsoluteOwner(*name, *zone);
  out.rrtype = UpperASCII(*type);
  out.rdata = rdataTexts(object);
  out.targets = TargetsOf(out.rrtype, out.rdata, *zone);
  return out;
}

}  // namespace kestovar
