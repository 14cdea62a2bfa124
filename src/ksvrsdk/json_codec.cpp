#include "ksvrsdk/json_codec.h"

#include <limits>

#include <fmt/format.h>

namespace ksvrsdk {
namespace {

// Escapes that keep the document safe to embed in HTML and in JavaScript source. The characters
// only ever occur inside strings of a serialised document.
void appendSafe(std::string* out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') {
      *out += "\\u003c";
    } else if (c == '>') {
      *out += "\\u003e";
    } else if (c == '&') {
      *out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      *out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out->push_back(c);
    }
  }
}

const char* jsonTypeName(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      return "object";
    case nlohmann::json::value_t::array:
      return "array";
    case nlohmann::json::value_t::string:
      return "string";
    case nlohmann::json::value_t::boolean:
      return "bool";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "number";
    default:
      return "null";
  }
}

// The member `key` of `object`, or nullptr when it is absent or null.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// Copying, comparing and printing a JSON value recurse once per level of nesting, so a hostile
// answer nested deeply enough would overflow the stack; such documents are refused while parsing.
constexpr size_t kMaxDepth = 1000;

class BoundedDOMParser : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
 public:
  using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;
  explicit BoundedDOMParser(nlohmann::json& root) : Base(root) {}

  bool start_object(size_t size) { return ++depth_ <= kMaxDepth && Base::start_object(size); }
  bool end_object() {
    --depth_;
    return Base::end_object();
  }
  bool start_array(size_t size) { return ++depth_ <= kMaxDepth && Base::start_array(size); }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }

 private:
  size_t depth_ = 0;
};

std::string parseErrorText(const nlohmann::json::parse_error& e) {
  const std::string what = e.what();
  if (what.find("unexpected end of input") != std::string::npos) return "unexpected EOF";
  const size_t start = what.find("] ");
  return start == std::string::npos ? what : what.substr(start + 2);
}

}  // namespace

std::string EncodeJSON(const nlohmann::ordered_json& document) {
  const std::string raw = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(raw.size() + 1);
  appendSafe(&out, raw);
  out.push_back('\n');
  return out;
}

base::Result<nlohmann::json> DecodeOneJSONValue(std::string_view body) {
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return base::Error("EOF");
  nlohmann::json value;
  BoundedDOMParser parser(value);
  try {
    // Parse errors throw; a false return without one is the depth bound.
    if (!nlohmann::json::sax_parse(body, &parser, nlohmann::json::input_format_t::json, false)) {
      return base::Error("exceeded max depth");
    }
  } catch (const nlohmann::json::parse_error& e) {
    return base::Error(parseErrorText(e));
  } catch (const nlohmann::json::exception& e) {
    return base::Error(e.what());
  }
  return value;
}

base::Status ReadString(const nlohmann::json& object, const char* record, const char* key,
                        std::string* out) {
  const nlohmann::json* value = member(object, key);
  if (value == nullptr) return base::Ok();
  if (!value->is_string()) return FieldTypeError(*value, record, key, "string");
  *out = value->get<std::string>();
  return base::Ok();
}

base::Status ReadInt64(const nlohmann::json& object, const char* record, const char* key,
                       int64_t* out) {
  const nlohmann::json* value = member(object, key);
  if (value == nullptr) return base::Ok();
  if (value->is_number_integer() && !value->is_number_unsigned()) {
    *out = value->get<int64_t>();
    return base::Ok();
  }
  if (value->is_number_unsigned() &&
      value->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    *out = static_cast<int64_t>(value->get<uint64_t>());
    return base::Ok();
  }
  return FieldTypeError(*value, record, key, "int64");
}

base::Status ReadBool(const nlohmann::json& object, const char* record, const char* key,
                      bool* out) {
  const nlohmann::json* value = member(object, key);
  if (value == nullptr) return base::Ok();
  if (!value->is_boolean()) return FieldTypeError(*value, record, key, "bool");
  *out = value->get<bool>();
  return base::Ok();
}

base::Status ReadStrings(const nlohmann::json& object, const char* record, const char* key,
                         std::vector<std::string>* out) {
  const nlohmann::json* value = member(object, key);
  if (value == nullptr) return base::Ok();
  if (!value->is_array()) return FieldTypeError(*value, record, key, "[]string");
  std::vector<std::string> items;
  items.reserve(value->size());
  for (const auto& item : *value) {
    if (item.is_null()) {
      items.emplace_back();
    } else if (item.is_string()) {
      items.push_back(item.get<std::string>());
    } else {
      return FieldTypeError(item, record, key, "string");
    }
  }
  *out = std::move(items);
  return base::Ok();
}

base::Error FieldTypeError(const nlohmann::json& value, const char* record, const char* key,
                           const char* want) {
  return base::Error(fmt::format("json: cannot unmarshal {} into field {}.{} of type {}",
                                 jsonTypeName(value), record, key, want));
}

base::Status ExpectObject(const nlohmann::json& value, const char* record) {
  if (value.is_object() || value.is_null()) return base::Ok();
  return base::Error(
      fmt::format("json: cannot unmarshal {} into value of type {}", jsonTypeName(value), record));
}

}  // namespace ksvrsdk
