/*
 * Describes value types and turns them into JSON type expressions and back. The factories for
 * collections and objects put the nested parts behind shared pointers to const, so copying a deep
 * type copies pointers only. The accessors stand in a static object where a pointer is empty,
 * which lets the writer and the equality operator call them on a type of whatever kind. Writing
 * recurses into a single string. Reading first parses the text under a nesting limit, then checks
 * the document level by level and builds the result through the same factories.
 */
#include "schema/host/type.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace schema {
namespace {

// Function-local static, so attributes() can hand out a reference that stays valid after the call
// for types that hold no map.
const std::map<std::string, Type>& noAttributes() {
  static const std::map<std::string, Type> kEmpty;
  return kEmpty;
}

// A JSON string as nlohmann::json writes one: quotes, backslashes and control characters escaped,
// everything else as it is.
void appendJSONString(std::string_view text, std::string* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out->push_back('"');
  for (char c : text) {
    switch (c) {
      case '"':
        *out += "\\\"";
        break;
      case '\\':
        *out += "\\\\";
        break;
      case '\b':
        *out += "\\b";
        break;
      case '\f':
        *out += "\\f";
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      case '\t':
        *out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          *out += "\\u00";
          out->push_back(kHex[(c >> 4) & 0xf]);
          out->push_back(kHex[c & 0xf]);
        } else {
          out->push_back(c);
        }
    }
  }
  out->push_back('"');
}

// The type expression written straight into `out`: a provider's schema holds some thousand of
// them, written once at start.
void appendTypeJSON(const Type& t, std::string* out) {
  switch (t.kind()) {
    case TypeKind::kString:
      *out += "\"string\"";
      return;
    case TypeKind::kNumber:
      *out += "\"number\"";
      return;
    case TypeKind::kBool:
      *out += "\"bool\"";
      return;
    case TypeKind::kDynamic:
      *out += "\"dynamic\"";
      return;
    case TypeKind::kList:
    case TypeKind::kSet:
    case TypeKind::kMap:
      *out += t.kind() == TypeKind::kList  ? "[\"list\","
              : t.kind() == TypeKind::kSet ? "[\"set\","
                                           : "[\"map\",";
      // The nested type goes into the same string, so a list of sets of numbers becomes
      // ["list",["set","number"]].
      appendTypeJSON(t.element(), out);
      out->push_back(']');
      return;
    case TypeKind::kObject: {
      *out += "[\"object\",{";
      bool first = true;
      // The map iterates in name order, so equal object types give the same text in whatever order
      // their attributes were added.
      for (const auto& [name, type] : t.attributes()) {
        if (!first) out->push_back(',');
        first = false;
        appendJSONString(name, out);
        out->push_back(':');
        appendTypeJSON(type, out);
      }
      *out += "}]";
      return;
    }
  }
  *out += "\"dynamic\"";
}

// Depth starts at 0 for the outermost expression: 64 lists around a primitive are accepted, a 65th
// is refused.
constexpr int kMaxTypeDepth = 64;

base::Result<Type> fromJSONValue(const nlohmann::json& j, int depth) {
  if (depth > kMaxTypeDepth) return base::Error("type expression nested too deeply");
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s == "string") return Type::String();
    if (s == "number") return Type::Number();
    if (s == "bool") return Type::Bool();
    if (s == "dynamic") return Type::Dynamic();
    return base::Error("unsupported type name \"" + s + "\"");
  }
  // Must come before the element accesses below: j[0] and j[1] on a const array do no bounds check
  // of their own.
  if (!j.is_array() || j.size() < 2 || !j[0].is_string()) {
    return base::Error("invalid type expression");
  }
  const auto& kind = j[0].get_ref<const std::string&>();
  if (kind == "list" || kind == "set" || kind == "map") {
    // The check above lets longer arrays through, so ["list","string","x"] is refused here.
    if (j.size() != 2) return base::Error("invalid " + kind + " type expression");
    auto element = fromJSONValue(j[1], depth + 1);
    // An error in a nested type is passed up unchanged, and no partly built type is returned.
    if (!element.ok()) return element.error();
    if (kind == "list") return Type::List(*element);
    if (kind == "set") return Type::Set(*element);
    return Type::Map(*element);
  }
  if (kind == "object") {
    if (!j[1].is_object()) return base::Error("invalid object type expression");
    std::map<std::string, Type> attrs;
    for (const auto& [name, sub] : j[1].items()) {
      auto t = fromJSONValue(sub, depth + 1);
      if (!t.ok()) return t.error();
      attrs.emplace(name, *t);
    }
    return Type::Object(std::move(attrs));
  }
  return base::Error("unsupported type kind \"" + kind + "\"");
}

}  // namespace

Type Type::List(Type element) {
  Type t(TypeKind::kList);
  // The element moves into shared const storage, which later copies of this type point to. Set and
  // Map do the same, and Object does it with its attribute map.
  t.element_ = std::make_shared<const Type>(std::move(element));
  return t;
}

Type Type::Set(Type element) {
  Type t(TypeKind::kSet);
  t.element_ = std::make_shared<const Type>(std::move(element));
  return t;
}

Type Type::Map(Type element) {
  Type t(TypeKind::kMap);
  t.element_ = std::make_shared<const Type>(std::move(element));
  return t;
}

Type Type::Object(std::map<std::string, Type> attributes) {
  Type t(TypeKind::kObject);
  t.attributes_ = std::make_shared<const std::map<std::string, Type>>(std::move(attributes));
  return t;
}

const Type& Type::element() const {
  // A default Type is dynamic and has no element itself, so calling element() on the result again
  // is fine and never meets a null pointer.
  static const Type kDynamic;
  return element_ ? *element_ : kDynamic;
}

const std::map<std::string, Type>& Type::attributes() const {
  return attributes_ ? *attributes_ : noAttributes();
}

std::string Type::ToJSON() const {
  std::string out;
  appendTypeJSON(*this, &out);
  return out;
}

base::Result<Type> Type::FromJSON(std::string_view json) {
  // Stop building the document as soon as it nests deeper than any accepted type could.
  bool too_deep = false;
  // An object type takes two JSON levels, the array and the object inside it, so 64 nested object
  // types need 128 levels and stay within the limit of 130. The flag stays set once raised, so
  // everything after that point is dropped as well.
  auto limit_depth = [&too_deep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    if (depth > 2 * kMaxTypeDepth + 2) too_deep = true;
    return !too_deep;
  };
  // The last argument turns off exceptions: malformed text comes back as a discarded value.
  auto j = nlohmann::json::parse(json, limit_depth, false);
  // Asked before j is looked at, since j no longer stands for the whole text once the callback has
  // dropped values.
  if (too_deep) return base::Error("type expression nested too deeply");
  if (j.is_discarded()) return base::Error("type expression is not valid JSON");
  return fromJSONValue(j, 0);
}

bool Type::operator==(const Type& other) const {
  if (kind_ != other.kind_) return false;
  // Types share their parts when one was copied from the other, as values of a schema do.
  if (element_ == other.element_ && attributes_ == other.attributes_) return true;
  // Primitives have two empty pointers and returned above. What is left has separately built
  // parts, which are compared by content, recursively.
  switch (kind_) {
    case TypeKind::kList:
    case TypeKind::kSet:
    case TypeKind::kMap:
      return element() == other.element();
    case TypeKind::kObject:
      return attributes() == other.attributes();
    default:
      return true;
  }
}

}  // namespace schema
