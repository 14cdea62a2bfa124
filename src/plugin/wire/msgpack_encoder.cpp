/*
 * Writes a schema::Value as msgpack by walking the value and the expected type side by side.
 * encode() recurses through containers, and every call appends to the same MsgpackWriter. Headers
 * go out before their contents, so an error can leave half a value in the writer; EncodeMsgpack()
 * takes the bytes only after success.
 */
#include <fmt/format.h>

#include <cmath>

#include "plugin/wire/messages.h"
#include "plugin/wire/msgpack_codec.h"
#include "plugin/wire/msgpack_writer.h"

namespace plugin::wire {
namespace {

using schema::Type;
using schema::TypeKind;
using schema::Value;

// Must precede each narrowing of a size to uint32_t: 2^32 elements would otherwise be announced as
// 0.
base::Status checkLength(size_t n) {
  if (n > MsgpackWriter::kMaxLength) return base::Error("value too large for msgpack");
  return base::Ok();
}

// Integers that fit int64 as integers, other values a double holds exactly as float64, the rest
// as decimal text.
base::Status number(const schema::Number& n, MsgpackWriter& w) {
  if (auto i = n.AsInt64()) {
    w.Int(*i);
    return base::Ok();
  }
  auto exact = n.ExactDouble();
  // Whole numbers outside int64 skip this branch even if a double holds them exactly: 2^70 goes
  // out as text, 1.5 as float64. Infinity is let through here.
  if (exact && (std::isinf(*exact) || !n.IsInteger())) {
    w.Float64(*exact);
    return base::Ok();
  }
  std::string text = n.ToString();
  if (text == "NaN") return base::Error("NaN is not a number");
  w.Str(text);
  return base::Ok();
}

base::Status encode(const Value& v, const Type& type, MsgpackWriter& w) {
  // Tested before null and unknown, so that a null of a concrete type in a dynamic place is sent
  // as [type, nil] and keeps its type. A null whose own type is dynamic goes out as a bare nil.
  // The inner call has a concrete type and does not wrap again.
  if (type.kind() == TypeKind::kDynamic && v.type().kind() != TypeKind::kDynamic) {
    w.ArrayHeader(2);
    w.Bin(v.type().ToJSON());
    return encode(v, v.type(), w);
  }
  if (v.IsNull()) {
    w.Nil();
    return base::Ok();
  }
  if (v.IsUnknown()) {
    w.Unknown();
    return base::Ok();
  }
  // Compares only the outer kind; element and attribute types are compared as the recursion
  // reaches them, which gives their errors a path.
  if (v.type().kind() != type.kind()) {
    return base::Error(fmt::format("expected {}, got {}", TypeKindName(type.kind()),
                                   TypeKindName(v.type().kind())));
  }
  switch (type.kind()) {
    case TypeKind::kString: {
      auto fits = checkLength(v.AsString().size());
      if (!fits.ok()) return fits;
      w.Str(v.AsString());
      return base::Ok();
    }
    case TypeKind::kNumber:
      return number(v.AsNumber(), w);
    case TypeKind::kBool:
      w.Bool(v.AsBool());
      return base::Ok();
    case TypeKind::kList:
    case TypeKind::kSet: {
      const auto& elements = v.Elements();
      auto fits = checkLength(elements.size());
      if (!fits.ok()) return fits;
      w.ArrayHeader(static_cast<uint32_t>(elements.size()));
      for (size_t i = 0; i < elements.size(); ++i) {
        auto s = encode(elements[i], type.element(), w);
        if (!s.ok()) return AtElement(s.error(), i);
      }
      return base::Ok();
    }
    case TypeKind::kMap: {
      const auto& entries = v.Entries();
      auto fits = checkLength(entries.size());
      if (!fits.ok()) return fits;
      w.MapHeader(static_cast<uint32_t>(entries.size()));
      for (const auto& [key, element] : entries) {
        w.Str(key);
        auto s = encode(element, type.element(), w);
        if (!s.ok()) return AtKey(s.error(), key);
      }
      return base::Ok();
    }
    case TypeKind::kObject: {
      // Both are in name order: one walk matches the value's attributes to the type's.
      const auto& types = type.attributes();
      const auto& entries = v.Entries();
      // This first pass writes nothing: it proves that every attribute of the value exists in the
      // type, which the second walk relies on.
      auto t = types.begin();
      for (const auto& [name, ignored] : entries) {
        while (t != types.end() && t->first < name) ++t;
        if (t == types.end() || t->first != name) {
          return base::Error(fmt::format("unsupported attribute \"{}\"", name));
        }
      }
      // Announces the type's count, not the value's, because absent attributes are written as
      // null. For a type with a, b, c and a value with a, c the output is three entries, with b as
      // nil and `e` waiting at c meanwhile.
      w.MapHeader(static_cast<uint32_t>(types.size()));
      auto e = entries.begin();
      for (const auto& [name, attrType] : types) {
        w.Str(name);
        const bool present = e != entries.end() && e->first == name;
        auto s =
            present ? encode(e->second, attrType, w) : encode(Value::Null(attrType), attrType, w);
        if (!s.ok()) return AtAttribute(s.error(), name);
        if (present) ++e;
      }
      return base::Ok();
    }
    case TypeKind::kDynamic:
      break;
  }
  // Reached when both the type and the value's own type are dynamic, yet the value is neither null
  // nor unknown: there is no type to write it by.
  return base::Error("a known value needs a concrete type");
}

}  // namespace

base::Result<std::string> EncodeMsgpack(const Value& value, const Type& type) {
  MsgpackWriter w;
  auto s = encode(value, type, w);
  if (!s.ok()) return s.error();
  return w.Take();
}

}  // namespace plugin::wire
