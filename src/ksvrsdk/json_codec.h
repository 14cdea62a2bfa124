// JSON as the service exchanges it: encoding of request bodies and lenient decoding of answers
// into records (unknown keys ignored, missing keys leave zero values, wrong types are errors).
#pragma once

#include <cstdint>
#include <functional>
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

// The errors DecodeOneJSONValue gives for `body`, without building the value.
base::Status CheckOneJSONValue(std::string_view body);

// An array member of the top-level object whose items are handed over one at a time while the
// document is parsed, so that only one item's tree exists at once (a listing page of many
// megabytes costs its records, not a tree of the whole page).
struct StreamedArray {
  std::string key;
  // Takes one item; false when it cannot be decoded: that item then stays in the document
  // (alone in its array, so that the decoder of the whole document meets it where it would
  // have) and the later ones are only parsed.
  std::function<bool(const nlohmann::json& item)> item;
  // The member comes again (a later duplicate replaces the earlier one): drop what `item` took.
  std::function<void()> restart;
  // Told before the items of a large document come how many there are at most (a first pass
  // over the document counts them), so that they can be stored without growing by copies.
  std::function<void(size_t items)> expect;
};

// DecodeOneJSONValue, with the items of `streamed` handed over instead of kept: the document
// holds an empty array there (or the one item that `item` refused). Same errors, in the same
// cases.
base::Result<nlohmann::json> DecodeOneJSONValue(std::string_view body,
                                                const StreamedArray& streamed);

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
