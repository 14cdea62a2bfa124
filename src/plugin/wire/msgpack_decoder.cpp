/*
 * Reads msgpack bytes into a schema::Value, led by the expected type and not by the data.
 * Decoder::value() takes one item from the reader, settles null and unknown, and hands the rest to
 * the method for the type's kind; the containers call it again for their parts. All of them draw
 * on the same reader_, so the calls must follow the order of the bytes. Errors gain a path step at
 * each level on the way out.
 */
#include <fmt/format.h>

#include <cmath>
#include <iterator>
#include <map>

#include "plugin/wire/messages.h"
#include "plugin/wire/msgpack_codec.h"
#include "plugin/wire/msgpack_reader.h"

namespace plugin::wire {
namespace {

using schema::Type;
using schema::TypeKind;
using schema::Value;
using Kind = MsgpackItem::Kind;

// The root has depth 0, so a value 64 levels below it is still read and one at 65 is refused. This
// bounds the recursion in Decoder::value().
constexpr int kMaxValueDepth = 64;
constexpr int8_t kRefinedUnknownExt = 12;
constexpr size_t kMaxRefinementBody = 1024;

base::Error expected(const char* what, const MsgpackItem& item) {
  return base::Error(fmt::format("expected {}, got {}", what, MsgpackKindName(item.kind)));
}

class Decoder {
 public:
  explicit Decoder(std::string_view bytes) : reader_(bytes) {}

  // Call it once per Decoder: the reader's position is not reset. The input must hold exactly one
  // value, so leftover bytes are an error even when the value itself was good.
  base::Result<Value> Decode(const Type& type) {
    auto v = value(type, 0);
    if (!v.ok()) return v;
    if (reader_.remaining() != 0) {
      return base::Error(fmt::format("{} unexpected bytes after the value", reader_.remaining()));
    }
    return v;
  }

 private:
  base::Result<Value> value(const Type& type, int depth) {
    if (depth > kMaxValueDepth) return base::Error("value nested too deeply");
    auto item = reader_.Next();
    if (!item.ok()) return item.error();
    // Null and unknown are settled before the type is looked at, as they may stand for a value of
    // any type. A dynamic value may therefore be a bare nil, without the [type, value] pair.
    if (item->kind == Kind::kNil) return Value::Null(type);
    if (item->kind == Kind::kExt) {
      auto status = checkUnknown(*item);
      if (!status.ok()) return status.error();
      return Value::Unknown(type);
    }
    switch (type.kind()) {
      case TypeKind::kString:
        if (item->kind != Kind::kStr) return expected("string", *item);
        return Value::String(std::string(item->body));
      case TypeKind::kNumber:
        return number(*item);
      case TypeKind::kBool:
        if (item->kind != Kind::kBool) return expected("bool", *item);
        return Value::Bool(item->boolean);
      case TypeKind::kList:
      case TypeKind::kSet:
        return sequence(*item, type, depth);
      case TypeKind::kMap:
        return map(*item, type, depth);
      case TypeKind::kObject:
        return object(*item, type, depth);
      case TypeKind::kDynamic:
        return dynamic(*item, depth);
    }
    return base::Error("unsupported type");
  }

  // A body of at most one byte passes as a plain unknown whatever its extension type. A longer one
  // must have the refinement type and stay within kMaxRefinementBody. The refinement itself is not
  // read, so the result is an unknown of the type without it.
  static base::Status checkUnknown(const MsgpackItem& item) {
    if (item.body.size() <= 1) return base::Ok();
    if (item.ext_type != kRefinedUnknownExt) {
      return base::Error(fmt::format("unsupported msgpack extension type {}", item.ext_type));
    }
    if (item.body.size() > kMaxRefinementBody) {
      return base::Error("oversized unknown value refinement");
    }
    return base::Ok();
  }

  static base::Result<Value> number(const MsgpackItem& item) {
    switch (item.kind) {
      case Kind::kInt:
        return Value::Int(item.int_value);
      case Kind::kUint:
        // Writers may use an unsigned format for small positive numbers, so those become the same
        // Int as a signed item would. Only values from 2^63 up take the Uint route, since the cast
        // to int64_t would not preserve them.
        if (item.uint_value <= static_cast<uint64_t>(INT64_MAX)) {
          return Value::Int(static_cast<int64_t>(item.uint_value));
        }
        return Value::NumberValue(schema::Number::Uint(item.uint_value));
      case Kind::kFloat32:
      case Kind::kFloat64:
        // Infinities pass; only NaN is refused.
        if (std::isnan(item.float_value)) return base::Error("NaN is not a number");
        return Value::NumberValue(schema::Number::Double(item.float_value));
      // Numbers that fit no binary format arrive as decimal text, the counterpart of the encoder's
      // last resort.
      case Kind::kStr: {
        auto n = schema::Number::FromDecimal(item.body);
        if (!n.ok()) return n.error();
        return Value::NumberValue(*n);
      }
      default:
        return expected("number", item);
    }
  }

  // Each element takes at least one byte, so a count beyond the remaining input is a lie.
  base::Status checkCount(uint64_t count, uint64_t bytes_per_entry) const {
    // Counts come from 32-bit lengths and an entry takes at most 2 here, so the product cannot
    // overflow 64 bits.
    if (count * bytes_per_entry > reader_.remaining()) {
      return base::Error(fmt::format("length {} exceeds the remaining input", count));
    }
    return base::Ok();
  }

  base::Result<Value> sequence(const MsgpackItem& item, const Type& type, int depth) {
    if (item.kind != Kind::kArray) return expected(TypeKindName(type.kind()), item);
    // Must come before reserve(): a header of a few bytes can announce four billion elements, and
    // the memory would be requested at once.
    auto fits = checkCount(item.length, 1);
    if (!fits.ok()) return fits.error();
    std::vector<Value> elements;
    elements.reserve(item.length);
    for (uint32_t i = 0; i < item.length; ++i) {
      auto e = value(type.element(), depth + 1);
      if (!e.ok()) return AtElement(e.error(), i);
      elements.push_back(std::move(*e));
    }
    return Value::Sequence(type, std::move(elements));
  }

  base::Result<Value> map(const MsgpackItem& item, const Type& type, int depth) {
    if (item.kind != Kind::kMap) return expected("map", item);
    // An entry needs at least two bytes, one for the key and one for the value, so 10 remaining
    // bytes can hold no more than 5 entries.
    auto fits = checkCount(item.length, 2);
    if (!fits.ok()) return fits.error();
    std::map<std::string, Value> entries;
    for (uint32_t i = 0; i < item.length; ++i) {
      auto key = reader_.Next();
      if (!key.ok()) return key.error();
      if (key->kind != Kind::kStr) return expected("string map key", *key);
      std::string k(key->body);
      // Checked before the value is decoded; emplace() below would otherwise keep the first entry
      // and silently drop the second.
      if (entries.count(k) != 0) return base::Error(fmt::format("duplicate key \"{}\"", k));
      auto v = value(type.element(), depth + 1);
      if (!v.ok()) return AtKey(v.error(), k);
      entries.emplace(std::move(k), std::move(*v));
    }
    return Value::MapOf(type, std::move(entries));
  }

  // Accepts the attributes in any order, but each must belong to the type, appear once and be
  // present; an unset one has to be sent as nil. Name order is merely the quick path, with no
  // search in either map.
  base::Result<Value> object(const MsgpackItem& item, const Type& type, int depth) {
    if (item.kind != Kind::kMap) return expected("object", item);
    auto fits = checkCount(item.length, 2);
    if (!fits.ok()) return fits.error();
    const auto& types = type.attributes();
    std::map<std::string, Value> attributes;
    // The host writes attributes in name order: each is looked for first just after the previous
    // one, and goes in at the end.
    auto next = types.begin();
    for (uint32_t i = 0; i < item.length; ++i) {
      auto key = reader_.Next();
      if (!key.ok()) return key.error();
      if (key->kind != Kind::kStr) return expected("string attribute name", *key);
      std::string_view name = key->body;
      auto t = next != types.end() && next->first == name ? next : types.find(std::string(name));
      if (t == types.end()) return base::Error(fmt::format("unsupported attribute \"{}\"", name));
      // A name above the last one stored cannot be a duplicate and belongs at the end. Otherwise
      // lower_bound gives either the equal entry or the place to insert: for a, c, b the b finds c
      // and goes in before it, while for a, a the second finds the first and is refused.
      const bool in_order = attributes.empty() || attributes.rbegin()->first < name;
      auto at = in_order ? attributes.end() : attributes.lower_bound(t->first);
      if (at != attributes.end() && at->first == name) {
        return base::Error(fmt::format("duplicate attribute \"{}\"", name));
      }
      auto v = value(t->second, depth + 1);
      if (!v.ok()) return AtAttribute(v.error(), t->first);
      // The hint is still good after the nested value() call, because `attributes` is local and
      // nothing was inserted in between.
      attributes.emplace_hint(at, t->first, std::move(*v));
      next = std::next(t);
    }
    // Stored names are distinct and all come from the type, so equal sizes mean that none is
    // missing. The search runs only to name the first absent one.
    if (attributes.size() != types.size()) {
      for (const auto& [name, t] : types) {
        if (attributes.count(name) == 0) {
          return base::Error(fmt::format("missing attribute \"{}\"", name));
        }
      }
    }
    return Value::ObjectOf(type, std::move(attributes));
  }

  // A known value of the dynamic type: [type JSON, value of that type].
  base::Result<Value> dynamic(const MsgpackItem& item, int depth) {
    if (item.kind != Kind::kArray || item.length != 2) {
      return base::Error("dynamic value must be a two-element array");
    }
    auto type_item = reader_.Next();
    if (!type_item.ok()) return type_item.error();
    if (type_item->kind != Kind::kBin && type_item->kind != Kind::kStr) {
      return expected("type of the dynamic value", *type_item);
    }
    auto type = Type::FromJSON(type_item->body);
    if (!type.ok()) return type.error().WithPrefix("dynamic value type: ");
    // The pair counts as a level of its own, so dynamic values nested in one another also run into
    // kMaxValueDepth.
    return value(*type, depth + 1);
  }

  MsgpackReader reader_;
};

}  // namespace

base::Result<Value> DecodeMsgpack(std::string_view bytes, const Type& type) {
  return Decoder(bytes).Decode(type);
}

}  // namespace plugin::wire
