/*
 * Turns stored JSON state into a typed value in two steps: the text is parsed into a tree of
 * nodes, then the tree is walked together with the expected type. decode picks a helper by the
 * type's kind, and the container helpers call decode again for their children, so type and tree
 * descend in step. The type decides what a node means; the node's own kind only decides whether it
 * can be converted. The first error ends the walk and is given the element, key or attribute it
 * came from at each level on the way out.
 */
#include <fmt/format.h>

#include "plugin/wire/json_state.h"
#include "plugin/wire/json_tree.h"
#include "plugin/wire/messages.h"

namespace plugin::wire {
namespace {

using schema::Type;
using schema::TypeKind;
using schema::Value;
using Kind = JsonNode::Kind;

// Bounds the nesting of arrays and objects in the parsed tree, and with it the recursion of
// decode, which goes one node deeper at each step.
constexpr size_t kMaxDepth = 64;

const char* nodeKindName(Kind kind) {
  switch (kind) {
    case Kind::kNull:
      return "null";
    case Kind::kBool:
      return "bool";
    case Kind::kNumber:
      return "number";
    case Kind::kString:
      return "string";
    case Kind::kArray:
      return "array";
    case Kind::kObject:
      return "object";
  }
  return "value";
}

// Names the kind of the node but not its content, so state values stay out of this message.
base::Error expected(TypeKind want, const JsonNode& got) {
  return base::Error(
      fmt::format("expected {}, got {}", TypeKindName(want), nodeKindName(got.kind)));
}

base::Result<Value> decode(const JsonNode& node, const Type& type);

// Primitives convert as the host converts them: numbers and bools to strings, numeric strings to
// numbers, "true" and "false" to bools.
base::Result<Value> primitive(const JsonNode& node, const Type& type) {
  switch (type.kind()) {
    case TypeKind::kString:
      // A number's text is taken as written: 1.50 becomes the string "1.50", not "1.5".
      if (node.kind == Kind::kString || node.kind == Kind::kNumber) return Value::String(node.text);
      if (node.kind == Kind::kBool) return Value::String(node.boolean ? "true" : "false");
      break;
    case TypeKind::kNumber:
      // Both kinds carry their characters in text, so 5 and "5" take the same path; text that is
      // no number gives FromDecimal's error.
      if (node.kind == Kind::kNumber || node.kind == Kind::kString) {
        auto n = schema::Number::FromDecimal(node.text);
        if (!n.ok()) return n.error();
        return Value::NumberValue(*n);
      }
      break;
    case TypeKind::kBool:
      if (node.kind == Kind::kBool) return Value::Bool(node.boolean);
      // Only these two exact spellings convert; "True" or "1" ends in the error below.
      if (node.kind == Kind::kString && (node.text == "true" || node.text == "false")) {
        return Value::Bool(node.text == "true");
      }
      break;
    default:
      break;
  }
  return expected(type.kind(), node);
}

// Lists and sets have the same JSON form, an array, and differ only in the value built at the end.
base::Result<Value> sequence(const JsonNode& node, const Type& type) {
  if (node.kind != Kind::kArray) return expected(type.kind(), node);
  std::vector<Value> elements;
  elements.reserve(node.items.size());
  for (size_t i = 0; i < node.items.size(); ++i) {
    auto e = decode(node.items[i], type.element());
    if (!e.ok()) return AtElement(e.error(), i);
    elements.push_back(std::move(*e));
  }
  if (type.kind() == TypeKind::kSet) return Value::Set(type.element(), std::move(elements));
  return Value::List(type.element(), std::move(elements));
}

// Of repeated keys the last one counts, as with the host.
base::Result<Value> map(const JsonNode& node, const Type& type) {
  if (node.kind != Kind::kObject) return expected(type.kind(), node);
  std::map<std::string, Value> entries;
  for (const auto& [key, member] : node.members) {
    // An entry that a later one replaces is decoded too, so in {"a":X,"a":2} a bad X still fails
    // the whole map.
    auto v = decode(member, type.element());
    if (!v.ok()) return AtKey(v.error(), key);
    entries.insert_or_assign(key, std::move(*v));
  }
  return Value::Map(type.element(), std::move(entries));
}

// State written by another version of the schema may lack attributes (null here) or carry
// removed ones (ignored).
base::Result<Value> object(const JsonNode& node, const Type& type) {
  if (node.kind != Kind::kObject) return expected(type.kind(), node);
  const auto& types = type.attributes();
  std::map<std::string, Value> attributes;
  for (const auto& [name, member] : node.members) {
    auto t = types.find(name);
    // Skipped before decoding, so a removed attribute may hold JSON of whatever shape.
    if (t == types.end()) continue;
    auto v = decode(member, t->second);
    if (!v.ok()) return AtAttribute(v.error(), name);
    attributes.insert_or_assign(name, std::move(*v));
  }
  // Runs after the members are read, so that only names the state lacks are filled in. The object
  // then has exactly the attributes of its type.
  for (const auto& [name, t] : types) {
    if (attributes.count(name) == 0) attributes.emplace(name, Value::Null(t));
  }
  return Value::Object(std::move(attributes));
}

// A known value of the dynamic type: {"value": V, "type": T}.
base::Result<Value> dynamic(const JsonNode& node) {
  if (node.kind != Kind::kObject) return base::Error("dynamic value must be an object");
  const JsonNode* value = nullptr;
  const JsonNode* type = nullptr;
  // The two keys may come in either order, hence the pointers: the value can't be decoded until
  // the type is known. A repeated key overwrites the pointer, so its last occurrence counts.
  for (const auto& [key, member] : node.members) {
    if (key == "value") {
      value = &member;
    } else if (key == "type") {
      type = &member;
    } else {
      return base::Error(fmt::format("invalid key \"{}\" in dynamic value", key));
    }
  }
  if (type == nullptr) return base::Error("dynamic value without \"type\"");
  if (value == nullptr) return base::Error("dynamic value without \"value\"");
  // Type::FromJSON reads text, so the subtree is written out again. With
  // {"value":"5","type":"number"} the string "5" is then decoded as a number.
  auto t = Type::FromJSON(DumpJSONTree(*type));
  if (!t.ok()) return t.error().WithPrefix("dynamic value type: ");
  return decode(*value, *t);
}

base::Result<Value> decode(const JsonNode& node, const Type& type) {
  // Handled before the switch, so null is accepted for every type and the helpers never get a null
  // node. Inside a dynamic wrapper this gives a null of the wrapper's type.
  if (node.kind == Kind::kNull) return Value::Null(type);
  switch (type.kind()) {
    case TypeKind::kString:
    case TypeKind::kNumber:
    case TypeKind::kBool:
      return primitive(node, type);
    case TypeKind::kList:
    case TypeKind::kSet:
      return sequence(node, type);
    case TypeKind::kMap:
      return map(node, type);
    case TypeKind::kObject:
      return object(node, type);
    case TypeKind::kDynamic:
      return dynamic(node);
  }
  return base::Error("unsupported type");
}

}  // namespace

base::Result<Value> DecodeJSONState(std::string_view json, const Type& type) {
  auto tree = ParseJSONTree(json, kMaxDepth);
  if (!tree.ok()) return tree.error();
  return decode(*tree, type);
}

}  // namespace plugin::wire
