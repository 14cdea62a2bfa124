// The scalar conversions of the attribute mapping reuse the profile decoder's lenient ones, so
// a text attribute reads as a number or a boolean the same way a profile member does.
#include "kestovar/records/attribute_map.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "ksvrsdk/profile_values.h"
#include "schema/framework/set.h"

namespace kestovar::attribute_map {
namespace {

// Rebuilds the datum as JSON because the converters that the three Decode overloads call take
// JSON. Lists, sets and maps recurse, a set in the order of its List().
nlohmann::json jsonOf(const schema::Datum& d) {
  switch (d.kind()) {
    case schema::Datum::Kind::kString:
      return d.AsString();
    case schema::Datum::Kind::kInt:
      return d.AsInt();
    case schema::Datum::Kind::kBool:
      return d.AsBool();
    case schema::Datum::Kind::kList:
    case schema::Datum::Kind::kSet: {
      nlohmann::json out = nlohmann::json::array();
      const auto items = d.kind() == schema::Datum::Kind::kSet ? d.AsSet().List() : d.AsList();
      for (const auto& item : items) out.push_back(jsonOf(item));
      return out;
    }
    case schema::Datum::Kind::kMap: {
      nlohmann::json out = nlohmann::json::object();
      for (const auto& [k, v] : d.AsMap()) out[k] = jsonOf(v);
      return out;
    }
    case schema::Datum::Kind::kNil:
      break;
  }
  // A nil datum ends here as JSON null.
  return nullptr;
}

}  // namespace

// The lookup by exact name comes first, so with both "Host" and "host" present, asking for "host"
// finds the latter although "Host" sorts before it. The pointer refers into `attributes` and holds
// as long as that entry does.
const schema::Datum* Find(const schema::Datum::Map& attributes, std::string_view name) {
  if (auto it = attributes.find(std::string(name)); it != attributes.end()) return &it->second;
  for (const auto& [key, value] : attributes) {
    if (ksvrsdk::EqualFoldKey(key, name)) return &value;
  }
  return nullptr;
}

base::Status Decode(const std::string& name, const schema::Datum& value, std::string* out) {
  return ksvrsdk::ConvertToString(name, jsonOf(value), "string", out);
}

base::Status Decode(const std::string& name, const schema::Datum& value, int64_t* out) {
  return ksvrsdk::ConvertToInt64(name, jsonOf(value), out);
}

base::Status Decode(const std::string& name, const schema::Datum& value, bool* out) {
  return ksvrsdk::ConvertToBool(name, jsonOf(value), out);
}

// Sorting makes the text independent of the order in which fields were visited: the errors "b" and
// "a" give "2 error(s) decoding:", an empty line, then "* a" and "* b". The parameter is a copy,
// so the caller's list keeps its order unless it was moved in.
base::Status Gathered(std::vector<std::string> errors) {
  if (errors.empty()) return base::Ok();
  std::sort(errors.begin(), errors.end());
  for (auto& e : errors) e = "* " + e;
  return base::Error(
      fmt::format("{} error(s) decoding:\n\n{}", errors.size(), fmt::join(errors, "\n")));
}

}  // namespace kestovar::attribute_map
