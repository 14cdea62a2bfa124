// JSON as the service exchanges it: encoding of request bodies and lenient decoding of answers
// into records (unknown keys ignored, missing keys leave zero values, wrong types are errors).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace ksvrsdk {

// The document as sent: members in the order they were added, "<", ">" and "&" inside strings
// written as \u003c, \u003e and \u0026, followed by one line feed.
std::string EncodeJSON(const nlohmann::ordered_json& document);

// Decodes the first JSON value of `body`; what follows it is ignored. An empty (or blank) body
// gives the end-of-input error "EOF".
base::Result<nlohmann::json> DecodeOneJSONValue(std::string_view body);

// Field readers for FromJSON functions. Each leaves `out` unchanged when `key` is absent or
// null, and returns an error naming `record`.`key` when the value has the wrong JSON type.
base::Status ReadString(const nlohmann::json& object, const char* record, const char* key,
                        std::string* out);
base::Status ReadInt64(const nlohmann::json& object, const char* record, const char* key,
                       int64_t* out);
base::Status ReadBool(const nlohmann::json& object, const char* record, const char* key, bool* out);
base::Status ReadStrings(const nlohmann::json& object, const char* record, const char* key,
                         std::vector<std::string>* out);
// A record's JSON value must be an object (or null, which decodes to the zero record).
base::Status ExpectObject(const nlohmann::json& value, const char* record);

// The error of a member `record`.`key` whose JSON type does not fit the field type `want`.
base::Error FieldTypeError(const nlohmann::json& value, const char* record, const char* key,
                           const char* want);

// A nested record (a type with a static FromJSON); `out` is unchanged when `key` is absent.
template <class T>
base::Status ReadRecord(const nlohmann::json& object, const char* key, T* out) {
  if (!object.is_object()) return base::Ok();
  const auto it = object.find(key);
  if (it == object.end()) return base::Ok();
  auto r = T::FromJSON(*it);
  if (!r.ok()) return r.error();
  *out = std::move(r).value();
  return base::Ok();
}

// A list of nested records; `out` is unchanged when `key` is absent or null.
template <class T>
base::Status ReadRecords(const nlohmann::json& object, const char* record, const char* key,
                         const char* want, std::vector<T>* out) {
  if (!object.is_object()) return base::Ok();
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return base::Ok();
  if (!it->is_array()) return FieldTypeError(*it, record, key, want);
  std::vector<T> items;
  for (const auto& item : *it) {
    auto r = T::FromJSON(item);
    if (!r.ok()) return r.error();
    items.push_back(std::move(r).value());
  }
  *out = std::move(items);
  return base::Ok();
}

// A JSON list of records (types with a ToJSON), in their order; [] when there are none.
template <class T>
nlohmann::ordered_json JSONList(const std::vector<T>& items) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const T& item : items) list.push_back(item.ToJSON());
  return list;
}

}  // namespace ksvrsdk
