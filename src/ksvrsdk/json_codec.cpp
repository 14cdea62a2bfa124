#include "ksvrsdk/json_codec.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

namespace ksvrsdk {
namespace {

// Escapes that keep the document safe to embed in HTML and in JavaScript source. The characters
// only ever occur inside strings of a serialised document.
void appendSafe(std::string* out, std::string_view text) {
  size_t done = 0;  // text before it is in `out`
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '<' && c != '>' && c != '&' && c != '\xE2') continue;
    const char* escape = nullptr;
    size_t width = 1;
    if (c == '<') {
      escape = "\\u003c";
    } else if (c == '>') {
      escape = "\\u003e";
    } else if (c == '&') {
      escape = "\\u0026";
    } else if (i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      escape = text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      width = 3;
    } else {
      continue;
    }
    out->append(text.substr(done, i - done));
    *out += escape;
    done = i + width;
    i = done - 1;
  }
  out->append(text.substr(done));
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
      // Also reached for binary and discarded values, not just null.
      return "null";
  }
}

// The member `key` of `object`, or nullptr when it is absent or null.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  // A value that is not an object counts as having no members, so the readers below treat it like
  // an absent field. The returned pointer refers into the object and lives no longer than it does.
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// Copying, comparing and printing a JSON value recurse once per level of nesting, so a hostile
// answer nested deeply enough would overflow the stack; such documents are refused while parsing.
constexpr size_t kMaxDepth = 1000;

// The smallest answer whose streamed items are counted before they come: below it, storing them
// by growth copies less than a second pass over the text costs.
constexpr size_t kCountedBodyBytes = 64 * 1024;

// The base methods are not virtual. The overrides take effect because sax_parse is a template on
// the handler's type, so the handler must be passed as this class and not as its base.
class BoundedDOMParser : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
 public:
  using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;
  explicit BoundedDOMParser(nlohmann::json& root) : Base(root) {}

  // The depth is raised before the test, so 1000 nested containers pass and the 1001st returns
  // false, which stops the parse without an exception.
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

// Builds a JSON tree from parse events, as nlohmann's own parser does (a later duplicate key
// replaces the earlier member).
class TreeBuilder {
 public:
  nlohmann::json root;

  void value(nlohmann::json v) {
    if (stack_.empty()) {
      root = std::move(v);
    } else {
      put(std::move(v));
    }
  }
  // The stack holds the address of root, so a builder must not be moved or copied while a
  // container is open.
  void open(nlohmann::json container) {
    if (stack_.empty()) {
      root = std::move(container);
      stack_.push_back(&root);
    } else {
      stack_.push_back(put(std::move(container)));
    }
  }
  void close() { stack_.pop_back(); }
  void key(std::string k) { key_ = std::move(k); }

 private:
  nlohmann::json* put(nlohmann::json v) {
    nlohmann::json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    auto& members = top.get_ref<nlohmann::json::object_t&>();
    return &members.insert_or_assign(std::move(key_), std::move(v)).first->second;
  }

  std::vector<nlohmann::json*> stack_;
  std::string key_;
};

// The parse events of a document with a StreamedArray: everything goes into the document's
// tree except the items of the streamed member, which are built one at a time and handed over.
// Depths count open containers: the top-level object is depth 1, its members' containers
// depth 2, the streamed items' containers depth 3.
class StreamingParser {
 public:
  // Keeps a reference, so the StreamedArray must outlive the parser.
  explicit StreamingParser(const StreamedArray& streamed) : streamed_(streamed) {}

  nlohmann::json& document() { return document_.root; }

  bool null() { return scalar(nullptr); }
  bool boolean(bool v) { return scalar(v); }
  bool number_integer(nlohmann::json::number_integer_t v) { return scalar(v); }
  bool number_unsigned(nlohmann::json::number_unsigned_t v) { return scalar(v); }
  bool number_float(nlohmann::json::number_float_t v, const std::string&) { return scalar(v); }
  bool string(std::string& v) { return scalar(std::move(v)); }
  bool binary(nlohmann::json::binary_t& v) { return scalar(nlohmann::json::binary(std::move(v))); }

  bool start_object(size_t) { return open(nlohmann::json::object(), false); }
  bool start_array(size_t) { return open(nlohmann::json::array(), true); }
  bool end_object() { return close(false); }
  bool end_array() { return close(true); }

  bool key(std::string& k) {
    if (item_open_) {
      item_.key(std::move(k));
      return true;
    }
    if (depth_ == 1) {
      // Keys are compared at depth 1 alone, so a member of the same name in a nested object is not
      // streamed.
      at_streamed_key_ = k == streamed_.key;
      if (at_streamed_key_) {
        refused_ = false;
        // A repeated key replaces the earlier member, so items already handed over no longer
        // count. This runs at the first occurrence too, and before it is known whether the value
        // is an array.
        streamed_.restart();
      }
    }
    document_.key(std::move(k));
    return true;
  }

  template <class Exception>
  bool parse_error(size_t, const std::string&, const Exception& e) {
    // The exception type is a template parameter so that the throw keeps the concrete type, which
    // parseOneValue uses to choose its catch clause.
    throw e;
  }

 private:
  bool inStreamedArray() const { return streaming_ && depth_ == 2; }

  bool scalar(nlohmann::json v) {
    if (item_open_) {
      item_.value(std::move(v));
    } else if (inStreamedArray()) {
      hand(std::move(v));
    } else {
      document_.value(std::move(v));
    }
    return true;
  }

  // For {"k":[1,{"a":2}]} with k streamed, the array opens at depth 2 and sets streaming_; 1 is
  // handed over directly; the inner object reaches depth 3 and starts item_, which collects 2 and
  // is handed over when its close brings the depth back to 2.
  bool open(nlohmann::json container, bool array) {
    if (++depth_ > kMaxDepth) return false;
    if (item_open_) {
      item_.open(std::move(container));
    } else if (streaming_ && depth_ == 3) {
      item_open_ = true;
      // Starts from an empty builder because the previous item's root was moved out. The reset
      // must come before open, which stores a pointer to the new root.
      item_ = TreeBuilder();
      item_.open(std::move(container));
    } else {
      // The streamed array itself is opened in the document too, so it appears there as an empty
      // array when no item is refused.
      streaming_ = array && depth_ == 2 && at_streamed_key_;
      document_.open(std::move(container));
    }
    return true;
  }

  bool close(bool array) {
    --depth_;
    if (item_open_) {
      item_.close();
      if (depth_ == 2) {
        item_open_ = false;
        hand(std::move(item_.root));
      }
      return true;
    }
    if (array && streaming_ && depth_ == 1) streaming_ = false;
    document_.close();
    return true;
  }

  // One whole item of the streamed array.
  void hand(nlohmann::json item) {
    // Items after a refused one are still parsed, so a later syntax error is still reported.
    if (refused_) return;
    if (!streamed_.item(item)) {
      refused_ = true;
      // The innermost open container of the document is the streamed array here, so the refused
      // item becomes its sole element: refusing "x" in [1,"x",2] leaves ["x"].
      document_.value(std::move(item));
    }
  }

  const StreamedArray& streamed_;
  TreeBuilder document_;
  TreeBuilder item_;
  size_t depth_ = 0;
  bool at_streamed_key_ = false;  // the last key of the top-level object is the streamed one
  bool streaming_ = false;        // inside the streamed array
  bool item_open_ = false;        // inside one of its items
  bool refused_ = false;          // an item was refused: the later ones are dropped
};

// The parse events of a document that is only checked: the depth bound and the parse errors of
// BoundedDOMParser, and nothing kept.
class DepthCheck {
 public:
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(nlohmann::json::number_integer_t) { return true; }
  bool number_unsigned(nlohmann::json::number_unsigned_t) { return true; }
  bool number_float(nlohmann::json::number_float_t, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool binary(nlohmann::json::binary_t&) { return true; }
  bool start_object(size_t) { return ++depth_ <= kMaxDepth; }
  bool start_array(size_t) { return ++depth_ <= kMaxDepth; }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string&) { return true; }
  template <class Exception>
  bool parse_error(size_t, const std::string&, const Exception& e) {
    throw e;
  }

 private:
  bool close() {
    --depth_;
    return true;
  }

  size_t depth_ = 0;
};

// The most items that an occurrence of the streamed member holds, from the parse events alone.
class ItemCounter {
 public:
  explicit ItemCounter(const std::string& key) : key_(key) {}

  size_t most() const { return most_; }

  bool null() { return scalar(); }
  bool boolean(bool) { return scalar(); }
  bool number_integer(nlohmann::json::number_integer_t) { return scalar(); }
  bool number_unsigned(nlohmann::json::number_unsigned_t) { return scalar(); }
  bool number_float(nlohmann::json::number_float_t, const std::string&) { return scalar(); }
  bool string(std::string&) { return scalar(); }
  bool binary(nlohmann::json::binary_t&) { return scalar(); }
  bool start_object(size_t) { return open(false); }
  bool start_array(size_t) { return open(true); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& k) {
    if (depth_ == 1) at_key_ = k == key_;
    return true;
  }
  template <class Exception>
  bool parse_error(size_t, const std::string&, const Exception&) {
    // Ends the pass without throwing; most() then holds the count reached so far.
    return false;
  }

 private:
  bool scalar() {
    if (counting_ && depth_ == 2) count();
    return true;
  }
  bool open(bool array) {
    // Counts the container as an item of its parent before the depth rises. In
    // {"k":[1,[2,3]],"k":[4]} the first occurrence counts 2, since 2 and 3 lie at depth 3, and the
    // second counts 1, so most() is 2.
    scalar();
    if (++depth_ > kMaxDepth) return false;
    if (depth_ == 2 && array && at_key_) {
      counting_ = true;
      items_ = 0;
    }
    return true;
  }
  bool close() {
    if (--depth_ == 1) counting_ = false;
    return true;
  }
  void count() { most_ = std::max(most_, ++items_); }

  const std::string& key_;
  size_t depth_ = 0;
  bool at_key_ = false;
  bool counting_ = false;
  size_t items_ = 0;
  size_t most_ = 0;
};

std::string parseErrorText(const nlohmann::json::parse_error& e) {
  const std::string what = e.what();
  if (what.find("unexpected end of input") != std::string::npos) return "unexpected EOF";
  // Drops nlohmann's bracketed prefix, such as "[json.exception.parse_error.101] ", and keeps the
  // message after it.
  const size_t start = what.find("] ");
  return start == std::string::npos ? what : what.substr(start + 2);
}

// Runs `handler` over the parse events of the first JSON value of `body`. A blank body gives
// "EOF".
template <class Handler>
base::Status parseOneValue(std::string_view body, Handler& handler) {
  // Tested before parsing to tell an input with no value, "EOF", from a truncated one such as
  // {"a": which gives "unexpected EOF".
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return base::Error("EOF");
  // The last argument of sax_parse turns strict mode off, so text after the first value is not
  // examined: {} x is accepted as {}.
  try {
    // Parse errors throw; a false return without one is the depth bound.
    if (!nlohmann::json::sax_parse(body, &handler, nlohmann::json::input_format_t::json, false)) {
      return base::Error("exceeded max depth");
    }
  } catch (const nlohmann::json::parse_error& e) {
    return base::Error(parseErrorText(e));
  } catch (const nlohmann::json::exception& e) {
    // Other nlohmann exceptions, such as a number out of range, keep their full text. This clause
    // must follow the parse_error one, which is a derived type.
    return base::Error(e.what());
  }
  return base::Ok();
}

}  // namespace

std::string EncodeJSON(const nlohmann::ordered_json& document) {
  // Invalid UTF-8 is written as the replacement character instead of throwing. Non-ASCII text
  // stays as raw bytes, which is the form appendSafe looks for.
  const std::string raw = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(raw.size() + 1);
  appendSafe(&out, raw);
  out.push_back('\n');
  return out;
}

base::Result<nlohmann::json> DecodeOneJSONValue(std::string_view body) {
  nlohmann::json value;
  BoundedDOMParser parser(value);
  if (auto parsed = parseOneValue(body, parser); !parsed.ok()) return parsed.error();
  return value;
}

base::Status CheckOneJSONValue(std::string_view body) {
  DepthCheck check;
  return parseOneValue(body, check);
}

base::Result<nlohmann::json> DecodeOneJSONValue(std::string_view body,
                                                const StreamedArray& streamed) {
  if (streamed.expect && body.size() >= kCountedBodyBytes) {
    ItemCounter counter(streamed.key);
    try {
      nlohmann::json::sax_parse(body, &counter, nlohmann::json::input_format_t::json, false);
    } catch (const nlohmann::json::exception&) {
      // The second pass reports what is wrong.
    }
    streamed.expect(counter.most());
  }
  StreamingParser parser(streamed);
  if (auto parsed = parseOneValue(body, parser); !parsed.ok()) return parsed.error();
  return std::move(parser.document());
}

// An absent or null field succeeds and leaves the output unchanged, so the caller's initial value
// acts as the default. The other readers do the same.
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
  // is_number_integer is true for unsigned values as well, and the parser stores non-negative
  // integers as unsigned. So -5 is read here and 5 by the next branch, which refuses
  // 9223372036854775808, one above the int64 maximum. Floats such as 1.0 fail both.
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
  // Collected in a local vector so that a bad element leaves the output untouched.
  std::vector<std::string> items;
  items.reserve(value->size());
  for (const auto& item : *value) {
    if (item.is_null()) {
      // A null element becomes an empty string, which keeps the positions of the others.
      items.emplace_back();
    } else if (item.is_string()) {
      items.push_back(item.get<std::string>());
    } else {
      // Names the element's type, not the array's: ["a",3] reports a number where a string was
      // wanted.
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
  // Null passes as an object without fields, in line with member(), which finds nothing in it.
  if (value.is_object() || value.is_null()) return base::Ok();
  return base::Error(
      fmt::format("json: cannot unmarshal {} into value of type {}", jsonTypeName(value), record));
}

}  // namespace ksvrsdk
