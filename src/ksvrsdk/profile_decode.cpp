// The generic profile decoder: fills a typed record from a generic JSON object by the record's
// field-name table, strictly on member names and leniently on value types.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "ksvrsdk/profile_codec.h"
#include "ksvrsdk/profile_fields.h"
#include "ksvrsdk/profile_values.h"

namespace ksvrsdk {
namespace {

using nlohmann::json;

std::string childPath(const std::string& parent, std::string_view key) {
  if (parent.empty()) return std::string(key);
  return fmt::format("{}.{}", parent, key);
}

// The member that a field with JSON key `key` takes: the exact name, or else the first name in
// byte order that equals it ignoring letter case.
json::const_iterator findMember(const json& object, std::string_view key) {
  auto exact = object.find(key);
  if (exact != object.end()) return exact;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (EqualFoldKey(it.key(), key)) return it;
  }
  return object.end();
}

class Decoder {
 public:
  std::vector<std::string>& errors() { return errors_; }

  template <ProfileRecord R>
  void DecodeRecord(const std::string& path, const json& value, R& out) {
    if (!value.is_object()) {
      fail(fmt::format("'{}' expected a map, got '{}'", path, GoKind(value)));
      return;
    }
    std::set<std::string_view> taken;
    VisitProfileFields(out, [&](const auto& field, auto& member) {
      auto it = findMember(value, field.key);
      if (it == value.end()) return;
      taken.insert(it.key());
      if (it->is_null()) return;
      decode(childPath(path, field.key), *it, member, field.type_name);
    });
    std::vector<std::string_view> unused;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!taken.contains(it.key())) unused.push_back(it.key());
    }
    if (!unused.empty()) {
      fail(fmt::format("'{}' has invalid keys: {}", path, fmt::join(unused, ", ")));
    }
  }

 private:
  void fail(std::string text) { errors_.push_back(std::move(text)); }

  void report(const base::Status& status) {
    if (!status.ok()) fail(status.error().message());
  }

  void decode(const std::string& path, const json& value, int64_t& out, std::string_view) {
    report(ConvertToInt64(path, value, &out));
  }
  void decode(const std::string& path, const json& value, bool& out, std::string_view) {
    report(ConvertToBool(path, value, &out));
  }
  void decode(const std::string& path, const json& value, std::string& out,
              std::string_view type_name) {
    report(ConvertToString(path, value, type_name.empty() ? "string" : type_name, &out));
  }

  template <ProfileRecord R>
  void decode(const std::string& path, const json& value, R& out, std::string_view) {
    DecodeRecord(path, value, out);
  }

  // A reference gets a new record of its own, set only when it decodes without error.
  template <ProfileRecord R>
  void decode(const std::string& path, const json& value, std::optional<R>& out, std::string_view) {
    R record;
    size_t before = errors_.size();
    DecodeRecord(path, value, record);
    if (errors_.size() == before) out = std::move(record);
  }

  template <class T>
  void decode(const std::string& path, const json& value, std::optional<std::vector<T>>& out,
              std::string_view type_name) {
    std::vector<T> list;
    if (decodeList(path, value, list, type_name)) out = std::move(list);
  }

  template <class T>
  void decode(const std::string& path, const json& value, std::vector<T>& out,
              std::string_view type_name) {
    decodeList(path, value, out, type_name);
  }

  // A list from a JSON list element by element; an empty object is an empty list, and any other
  // single value that is not an object is taken as a list of one. Returns whether `out` was set.
  template <class T>
  bool decodeList(const std::string& path, const json& value, std::vector<T>& out,
                  std::string_view type_name) {
    if (value.is_object()) {
      if (!value.empty()) {
        fail(fmt::format("'{}': source data must be an array or slice, got map", path));
        return false;
      }
      out.clear();
      return true;
    }
    if (value.is_array()) {
      decodeElements(path, value, out, type_name);
    } else {
      decodeElements(path, json::array({value}), out, type_name);
    }
    return true;
  }

  template <class T>
  void decodeElements(const std::string& path, const json& list, std::vector<T>& out,
                      std::string_view type_name) {
    out.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].is_null()) continue;
      decode(fmt::format("{}[{}]", path, i), list[i], out[i], type_name);
    }
  }

  std::vector<std::string> errors_;
};

// Errors are gathered for an object source; a source that is not an object at all fails alone.
template <ProfileRecord R>
base::Status decodeInto(const json& source, R* target) {
  if (source.is_null()) return base::Ok();
  Decoder decoder;
  decoder.DecodeRecord("", source, *target);
  std::vector<std::string>& errors = decoder.errors();
  if (errors.empty()) return base::Ok();
  if (!source.is_object()) return base::Error(errors.front());
  for (std::string& e : errors) e.insert(0, "* ");
  std::sort(errors.begin(), errors.end());
  return base::Error(
      fmt::format("{} error(s) decoding:\n\n{}", errors.size(), fmt::join(errors, "\n")));
}

}  // namespace

base::Status DecodeProfile(const json& source, TCPoolProfile* target) {
  return decodeInto(source, target);
}
base::Status DecodeProfile(const json& source, RDPoolProfile* target) {
  return decodeInto(source, target);
}
base::Status DecodeProfile(const json& source, SBPoolProfile* target) {
  return decodeInto(source, target);
}
base::Status DecodeProfile(const json& source, DirPoolProfile* target) {
  return decodeInto(source, target);
}

}  // namespace ksvrsdk
