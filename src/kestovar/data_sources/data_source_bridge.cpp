/*
 * Gives data sources common error texts, key attributes and value conversions. Where a resource
 * forgets an object that is gone, a data source has to fail, so a cleared identifier or a "not
 * found" listing becomes the same error here. Key inputs are checked when planned, and the record
 * key is built from them when read.
 */
#include "kestovar/data_sources/data_source_bridge.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "kestovar/records/common.h"
#include "ksvrsdk/request_error.h"

namespace kestovar {

base::Error dataSourceNotFound(const std::string& type_name, const std::string& what) {
  return base::Error(fmt::format("{}: not found: the service has no {}", type_name, what));
}

base::Error listingFailed(const std::string& type_name, const std::string& what,
                          const base::Error& error) {
  if (ksvrsdk::IsNotFound(error)) return dataSourceNotFound(type_name, what);
  return base::Error(fmt::format("{}: reading {} failed: {}", type_name, what, error.message()));
}

base::Status readThroughResource(schema::ResourceData& d, const schema::Meta& meta,
                                 const schema::CrudFunc& read, const std::string& id,
                                 const std::string& type_name, const std::string& what) {
  d.SetId(id);
  // Checked before the identifier, so that a failed read is not reported as a missing object.
  if (auto st = read(d, meta); !st.ok()) return st.error().WithPrefix(type_name + ": ");
  if (d.Id().empty()) return dataSourceNotFound(type_name, what);
  return base::Ok();
}

std::string poolKindOf(const ksvrsdk::RawProfile& profile) {
  if (!profile.is_object() || profile.empty()) return "";
  auto context = ksvrsdk::GetContext(profile);
  // A profile with content but no readable context still marks a pool, so it is told apart from
  // the "" of a plain record set.
  if (!context.ok()) return "unknown";
  // Without a slash rfind returns npos, and adding 1 wraps to 0, so the whole text is kept. A
  // context ending in "/TCPool.jsonschema" ends up as "tcpool".
  std::string kind = context->substr(context->rfind('/') + 1);
  constexpr std::string_view kSuffix = ".jsonschema";
  // Matched before lowering the case, so only a lower-case suffix is cut. A segment that is
  // nothing but the suffix stays whole.
  if (kind.size() > kSuffix.size() && kind.ends_with(kSuffix)) {
    kind.resize(kind.size() - kSuffix.size());
  }
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char can hold.
  std::transform(kind.begin(), kind.end(), kind.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return kind;
}

schema::Schema keyInput(std::string description) {
  return {.type = schema::ValueType::kString,
          .required = true,
          .description = std::move(description),
          .validate = validateKeyPart()};
}

schema::SchemaMap poolRecordInputs(const std::string& items) {
  using schema::ValueType;
  return {
      {"zone", keyInput("The zone of the pool record set whose " + items + " are listed.")},
      {"name", keyInput("The owner name of the pool record set, relative to the zone or fully "
                        "qualified.")},
      {"type",
       {.type = ValueType::kString,
        .optional = true,
        .computed = true,
        .description = "The record type of the pool record set; `A` when left out.",
        .validate = validateKeyPart()}},
  };
}

base::Result<ksvrsdk::RRSetKey> poolRecordKeyOf(schema::ResourceData& d) {
  std::string type = d.GetString("type");
  if (type.empty()) type = "A";
  // Writes the type back so that the state shows the one actually used, also when it was left out.
  if (auto st = d.Set("type", type); !st.ok()) return st.error();
  return ksvrsdk::RRSetKey{d.GetString("zone"), type, d.GetString("name")};
}

schema::Datum stringList(const std::vector<std::string>& items) {
  schema::Datum::List list;
  for (const auto& item : items) list.emplace_back(item);
  return schema::Datum(std::move(list));
}

}  // namespace kestovar
