// The generic conversion between a nested block's attribute map and a profile record, driven by
// the attribute-name column of the record's field-name table (ksvrsdk/profile_fields.h). Only
// text, integer and boolean fields are mapped; fields without an attribute name, and lists or
// nested records, are left to the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/result.h"
#include "ksvrsdk/profile_fields.h"
#include "schema/framework/datum.h"

namespace kestovar {

template <class T>
concept MappedScalar =
    std::is_same_v<T, std::string> || std::is_same_v<T, int64_t> || std::is_same_v<T, bool>;

namespace attribute_map {

// The attribute named `name` exactly, or else the first (in name order) that equals it
// ignoring letter case; nullptr when there is none.
const schema::Datum* Find(const schema::Datum::Map& attributes, std::string_view name);

// Converts `value` into the field: text to number or boolean and back; any other pairing is an
// error naming the attribute.
base::Status Decode(const std::string& name, const schema::Datum& value, std::string* out);
base::Status Decode(const std::string& name, const schema::Datum& value, int64_t* out);
base::Status Decode(const std::string& name, const schema::Datum& value, bool* out);

// None when `errors` is empty, else one error "%d error(s) decoding:\n\n* ..." listing them
// in byte order.
base::Status Gathered(std::vector<std::string> errors);

}  // namespace attribute_map

// Fills the mapped fields of *record from `attributes`. Attributes no field maps are ignored;
// a nil attribute leaves its field as it is. Goes on past failing conversions and reports them
// all in one error; *record keeps what did convert.
template <ksvrsdk::ProfileRecord R>
base::Status mapDecode(const schema::Datum::Map& attributes, R* record) {
  std::vector<std::string> errors;
  ksvrsdk::VisitProfileFields(*record, [&](const auto& field, auto& member) {
    if constexpr (MappedScalar<std::remove_cvref_t<decltype(member)>>) {
      if (field.attribute.empty()) return;
      const schema::Datum* value = attribute_map::Find(attributes, field.attribute);
      if (value == nullptr || value->IsNil()) return;
      auto st = attribute_map::Decode(std::string(field.attribute), *value, &member);
      if (!st.ok()) errors.push_back(st.error().message());
    }
  });
  return attribute_map::Gathered(std::move(errors));
}

// An attribute map with one entry per mapped field, keyed by its attribute name.
template <ksvrsdk::ProfileRecord R>
schema::Datum::Map mapEncode(const R& record) {
  schema::Datum::Map out;
  ksvrsdk::VisitProfileFields(record, [&](const auto& field, const auto& member) {
    if constexpr (MappedScalar<std::remove_cvref_t<decltype(member)>>) {
      if (!field.attribute.empty()) out.emplace(std::string(field.attribute), member);
    }
  });
  return out;
}

}  // namespace kestovar
