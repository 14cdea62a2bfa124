/*
 * Writes a typed value as compact JSON by walking the value and its expected type together. encode
 * deals with what doesn't depend on the type's structure (dynamic wrappers, nulls, unknowns,
 * mismatched kinds) and hands the rest to known, which calls encode again for nested values. Text
 * is appended to one shared string, so after an error it holds a partial document, which
 * EncodeJSONState drops.
 */
#include <fmt/format.h>

#include "plugin/wire/json_state.h"
#include "plugin/wire/json_text.h"
#include "plugin/wire/messages.h"

namespace plugin::wire {
namespace {

using schema::Type;
using schema::TypeKind;
using schema::Value;

base::Status encode(const Value& v, const Type& type, std::string& out);

base::Status string(std::string_view s, std::string& out) {
  if (!AppendJSONString(out, s)) return base::Error("string is not valid UTF-8");
  return base::Ok();
}

// Expects what encode has already checked: the value is neither null nor unknown, and its kind
// equals the type's. The accessors below rely on that.
base::Status known(const Value& v, const Type& type, std::string& out) {
  switch (type.kind()) {
    case TypeKind::kString:
      return string(v.AsString(), out);
    case TypeKind::kNumber: {
      std::string text = v.AsNumber().ToString();
      // JSON has no notation for these three.
      if (text == "NaN" || text == "+Inf" || text == "-Inf") {
        return base::Error(fmt::format("{} cannot be written as JSON", text));
      }
      out += text;
      return base::Ok();
    }
    case TypeKind::kBool:
      out += v.AsBool() ? "true" : "false";
      return base::Ok();
    case TypeKind::kList:
    case TypeKind::kSet: {
      out += '[';
      const auto& elements = v.Elements();
      for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) out += ',';
        auto s = encode(elements[i], type.element(), out);
        if (!s.ok()) return AtElement(s.error(), i);
      }
      out += ']';
      return base::Ok();
    }
    case TypeKind::kMap: {
      out += '{';
      bool first = true;
      for (const auto& [key, element] : v.Entries()) {
        if (!first) out += ',';
        first = false;
        auto s = string(key, out);
        if (s.ok()) {
          out += ':';
          s = encode(element, type.element(), out);
        }
        if (!s.ok()) return AtKey(s.error(), key);
      }
      out += '}';
      return base::Ok();
    }
    case TypeKind::kObject: {
      const auto& types = type.attributes();
      // The loop below walks the type's attributes, so without this check an entry the type
      // doesn't have would be lost silently.
      for (const auto& [name, ignored] : v.Entries()) {
        if (types.count(name) == 0) {
          return base::Error(fmt::format("unsupported attribute \"{}\"", name));
        }
      }
      out += '{';
      bool first = true;
      for (const auto& [name, attrType] : types) {
        if (!first) out += ',';
        first = false;
        auto s = string(name, out);
        if (s.ok()) {
          out += ':';
          const Value* attr = v.Attribute(name);
          // An attribute missing from the value is written as null, so the output names every
          // attribute of the type.
          s = attr ? encode(*attr, attrType, out) : encode(Value::Null(attrType), attrType, out);
        }
        if (!s.ok()) return AtAttribute(s.error(), name);
      }
      out += '}';
      return base::Ok();
    }
    // Reached when value and type are both dynamic, which leaves no concrete type to choose a form
    // by.
    case TypeKind::kDynamic:
      break;
  }
  return base::Error("a known value needs a concrete type");
}

base::Status encode(const Value& v, const Type& type, std::string& out) {
  // Comes before the null check so that a null of a concrete type keeps its type: it is written as
  // {"value":null,"type":T}. The inner call passes the value's own type, so this level isn't
  // wrapped twice.
  if (type.kind() == TypeKind::kDynamic && v.type().kind() != TypeKind::kDynamic) {
    out += "{\"value\":";
    auto s = encode(v, v.type(), out);
    if (!s.ok()) return s;
    out += ",\"type\":" + v.type().ToJSON() + "}";
    return base::Ok();
  }
  if (v.IsNull()) {
    out += "null";
    return base::Ok();
  }
  if (v.IsUnknown()) return base::Error("value is not known");
  if (v.type().kind() != type.kind()) {
    return base::Error(fmt::format("expected {}, got {}", TypeKindName(type.kind()),
                                   TypeKindName(v.type().kind())));
  }
  return known(v, type, out);
}

}  // namespace

base::Result<std::string> EncodeJSONState(const Value& value, const Type& type) {
  std::string out;
  auto s = encode(value, type, out);
  if (!s.ok()) return s.error();
  return out;
}

}  // namespace plugin::wire
