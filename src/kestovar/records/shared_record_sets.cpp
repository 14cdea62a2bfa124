/*
 * Wraps the configuration checks of the two resource types so that both report to one registry,
 * keyed by the canonical identity of the record set. Each key collects which of the two types has
 * named it, and a call that finds both flags set returns the error. Flags are not cleared, so an
 * answer depends on all that was noted since the registry was made.
 */
#include "kestovar/records/shared_record_sets.h"

#include <fmt/format.h>

#include <memory>

#include "kestovar/checks/config_values.h"
#include "kestovar/records/dns_compare.h"
#include "ksvrsdk/rrset.h"

namespace kestovar {

namespace {

constexpr const char* kWholeType = "kestovar_record";
constexpr const char* kByValueType = "kestovar_record_value";

}  // namespace

std::optional<schema::Diagnostic> SharedRecordSets::Note(const std::string& type_name,
                                                         const schema::Value& config) {
  auto zone = KnownText(AttributeOf(config, "zone"));
  auto name = KnownText(AttributeOf(config, "name"));
  auto type = KnownText(AttributeOf(config, "type"));
  if (!zone || !name || !type) return std::nullopt;
  const bool whole = type_name == kWholeType;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The first sight of a key creates its entry with both flags false. Noting the same type again
    // sets the same flag, so repeated checks of one type alone do not conflict.
    Managers& managers = keys_[RecordSetIdentity(*zone, *name, *type)];
    (whole ? managers.whole : managers.by_value) = true;
    if (!managers.whole || !managers.by_value) return std::nullopt;
  }
  const std::string uri = ksvrsdk::RRSetKey{*zone, *type, *name}.URI();
  return schema::ErrorDiagnostic(
      fmt::format("{}: the record set {} is also managed by a {} of this configuration", type_name,
                  uri, whole ? kByValueType : kWholeType),
      fmt::format("A record set is managed either whole, by one {}, or value by value, by {} "
                  "resources, not both: each would undo the other's changes. Keep one of them "
                  "for this zone, name and type (compared as DNS compares names).",
                  kWholeType, kByValueType),
      schema::Path::Root("name"));
}

void CheckSharedRecordSets(schema::ResourceMap& resources) {
  auto registry = std::make_shared<SharedRecordSets>();
  for (const char* type_name : {kWholeType, kByValueType}) {
    auto it = resources.find(type_name);
    if (it == resources.end()) continue;
    schema::CheckConfigFunc check = it->second.check_config;
    // The callback keeps the earlier check, run first so that its diagnostics come first, and a
    // share of the registry, which must outlive this function.
    it->second.check_config = [check, registry,
                               type = std::string(type_name)](const schema::Value& config) {
      schema::Diagnostics out = check ? check(config) : schema::Diagnostics{};
      if (auto conflict = registry->Note(type, config)) out.push_back(*conflict);
      return out;
    };
  }
}

}  // namespace kestovar
