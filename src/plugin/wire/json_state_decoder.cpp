#include <fmt/format.h>

#include "plugin/wire/json_state.h"
#include "plugin/wire/json_tree.h"
#include "plugin/wire/messages.h"

namespace plugin::wire {
namespace {

using schema::Type;
using schema::TypeKind;
using schema::Value;
using JsonKind = JsonNode::Kind;

constexpr size_t kMaxStateDepth = 64;

const char* nodeKindName(JsonKind kind) {
  switch (kind) {
    case JsonKind::kNull:
      return "null";
    case JsonKind::kBool:
      return "bool";
    case JsonKind::kNumber:
      return "number";
    case JsonKind::kString:
      return "string";
    case JsonKind::kArray:
      return "array";
    case JsonKind::kObject:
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
      if (node.kind == JsonKind::kString || node.kind == JsonKind::kNumber)
        return Value::String(node.text);
      if (node.kind == JsonKind::kBool) return Value::String(node.boolean ? "true" : "false");
      break;
    case TypeKind::kNumber:
      if (node.kind == JsonKind::kNumber || node.kind == JsonKind::kString) {
        auto n = schema::Number::FromDecimal(node.text);
        if (!n.ok()) return n.error();
        return Value::NumberValue(*n);
      }
      break;
    case TypeKind::kBool:
      if (node.kind == JsonKind::kBool) return Value::Bool(node.boolean);
      if (node.kind == JsonKind::kString && (node.text == "true" || node.text == "false")) {
        return Value::Bool(node.text == "true");
      }
      break;
    default:
      break;
  }
  return expected(type.kind(), node);
}

base::Result<Value> sequence(const JsonNode& node, const Type& type) {
  if (node.kind != JsonKind::kArray) return expected(type.kind(), node);
  std::vector<Value> elements;
  elements.reserve(node.items.size());
  for (size_t i = 0; i < node.items.size(); ++i) {
    auto e = decode(node.items[i], type.element());
    if (!e.ok()) return AtElement(e.error(), i);
    elements.push_back(std::move(*e));
  }
  return Value::Sequence(type, std::move(elements));
}

// Of repeated keys the last one counts, as with the host.
base::Result<Value> map(const JsonNode& node, const Type& type) {
  if (node.kind != JsonKind::kObject) return expected(type.kind(), node);
  std::map<std::string, Value> entries;
  for (const auto& [key, member] : node.members) {
    auto v = decode(member, type.element());
    if (!v.ok()) return AtKey(v.error(), key);
    entries.insert_or_assign(key, std::move(*v));
  }
  return Value::MapOf(type, std::move(entries));
}

// State written by another version of the schema may lack attributes (null here) or carry
// removed ones (ignored).
base::Result<Value> object(const JsonNode& node, const Type& type) {
  if (node.kind != JsonKind::kObject) return expected(type.kind(), node);
  const auto& types = type.attributes();
  std::map<std::string, Value> attributes;
  for (const auto& [name, member] : node.members) {
    auto t = types.find(name);
    if (t == types.end()) continue;
    auto v = decode(member, t->second);
    if (!v.ok()) return AtAttribute(v.error(), name);
    // The host writes attributes in name order: each goes in at the end.
    if (attributes.empty() || attributes.rbegin()->first < name) {
      attributes.emplace_hint(attributes.end(), name, std::move(*v));
    } else {
      attributes.insert_or_assign(name, std::move(*v));
    }
  }
  if (attributes.size() != types.size()) {
    for (const auto& [name, t] : types) {
      if (attributes.count(name) == 0) attributes.emplace(name, Value::Null(t));
    }
  }
  return Value::ObjectOf(type, std::move(attributes));
}

// A known value of the dynamic type: {"value": V, "type": T}.
base::Result<Value> dynamic(const JsonNode& node) {
  if (node.kind != JsonKind::kObject) return base::Error("dynamic value must be an object");
  const JsonNode* value = nullptr;
  const JsonNode* type = nullptr;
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
  auto t = Type::FromJSON(DumpJSONTree(*type));
  if (!t.ok()) return t.error().WithPrefix("dynamic value type: ");
  return decode(*value, *t);
}

base::Result<Value> decode(const JsonNode& node, const Type& type) {
  if (node.kind == JsonKind::kNull) return Value::Null(type);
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
  auto tree = ParseJSONTree(json, kMaxStateDepth);
  if (!tree.ok()) return tree.error();
  return decode(*tree, type);
}

}  // namespace plugin::wire
