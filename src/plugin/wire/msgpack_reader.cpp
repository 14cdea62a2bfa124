/*
 * Splits msgpack input into items by looking at the leading format byte and moving one shared
 * position forward. Scalars, strings, binaries and extensions come back complete, while arrays and
 * maps yield only their count. The caller must then read that many items, or twice as many for a
 * map, before anything that follows the container. Bodies are views into the input, so the input
 * must outlive them. After an error the position may lie inside an item, and reading should not go
 * on.
 */
#include "plugin/wire/msgpack_reader.h"

#include <fmt/format.h>

#include <bit>

namespace plugin::wire {
namespace {

using Kind = MsgpackItem::Kind;

base::Error truncated() { return base::Error("unexpected end of msgpack input"); }

}  // namespace

// Builds the number most significant byte first: `01 2c` gives (1 << 8) | 0x2c = 300. Input that
// is too short fails before the position moves.
base::Result<uint64_t> MsgpackReader::bigEndian(int bytes) {
  if (remaining() < static_cast<size_t>(bytes)) return truncated();
  uint64_t v = 0;
  // The cast to `uint8_t` matters where `char` is signed: a byte such as 0x80 would otherwise
  // widen to a negative number and set the higher bits.
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<uint8_t>(in_[pos_++]);
  return v;
}

// Compares with what is left instead of adding to the position, so a huge length cannot wrap
// around. A length of zero gives an empty view, even at the end of the input.
base::Result<std::string_view> MsgpackReader::body(uint64_t length) {
  if (length > remaining()) return truncated();
  std::string_view b = in_.substr(pos_, length);
  pos_ += length;
  return b;
}

// Reads the item at the current position. Running out of input is an error here too, so a caller
// that expects a clean end has to look at `remaining()` first.
base::Result<MsgpackItem> MsgpackReader::Next() {
  if (remaining() == 0) return truncated();
  auto code = static_cast<uint8_t>(in_[pos_++]);
  MsgpackItem item;

  // Handles formats with an explicit length field of 1, 2 or 4 bytes. For arrays and maps the
  // number counts entries, not bytes, so it is stored without being compared with the input; the
  // decoder does that.
  auto with_length = [&](Kind kind, int length_bytes) -> base::Result<MsgpackItem> {
    auto n = bigEndian(length_bytes);
    if (!n.ok()) return n.error();
    item.kind = kind;
    if (kind == Kind::kArray || kind == Kind::kMap) {
      item.length = static_cast<uint32_t>(*n);
      return item;
    }
    auto b = body(*n);
    if (!b.ok()) return b.error();
    item.body = *b;
    return item;
  };
  // The type byte sits between the length and the body and is not part of the length: `c7 02 0c`
  // is followed by two body bytes. The double cast reads it as signed, so 0xff becomes -1.
  auto ext = [&](uint64_t length) -> base::Result<MsgpackItem> {
    auto type = bigEndian(1);
    if (!type.ok()) return type.error();
    auto b = body(length);
    if (!b.ok()) return b.error();
    item.kind = Kind::kExt;
    item.ext_type = static_cast<int8_t>(static_cast<uint8_t>(*type));
    item.body = *b;
    return item;
  };
  auto integer = [&](int bytes, bool is_signed) -> base::Result<MsgpackItem> {
    auto v = bigEndian(bytes);
    if (!v.ok()) return v.error();
    if (is_signed) {
      // Moves the item's sign bit to bit 63 and back with an arithmetic shift. For one byte 0x80
      // the shift is 56 and the result is -128; for eight bytes it is 0 and nothing changes.
      int shift = 64 - 8 * bytes;  // sign-extend from the item's width
      item.kind = Kind::kInt;
      item.int_value = static_cast<int64_t>(*v << shift) >> shift;
    } else {
      item.kind = Kind::kUint;
      item.uint_value = *v;
    }
    return item;
  };

  // The byte is itself the value, 0 to 127. Small non-negative integers therefore arrive as
  // `kUint`, and users of the item must handle both integer kinds.
  if (code <= 0x7f) {
    item.kind = Kind::kUint;
    item.uint_value = code;
    return item;
  }
  // 0xe0 to 0xff, read as a signed byte, are -32 to -1.
  if (code >= 0xe0) {
    item.kind = Kind::kInt;
    item.int_value = static_cast<int8_t>(code);
    return item;
  }
  if ((code & 0xf0) == 0x80) {
    item.kind = Kind::kMap;
    item.length = code & 0x0f;
    return item;
  }
  if ((code & 0xf0) == 0x90) {
    item.kind = Kind::kArray;
    item.length = code & 0x0f;
    return item;
  }
  // The low five bits are the length, so 0xa3 announces 3 bytes and 0xbf the maximum of 31.
  if ((code & 0xe0) == 0xa0) {
    auto b = body(code & 0x1f);
    if (!b.ok()) return b.error();
    item.kind = Kind::kStr;
    item.body = *b;
    return item;
  }
  switch (code) {
    case 0xc0:
      item.kind = Kind::kNil;
      return item;
    case 0xc2:
    case 0xc3:
      item.kind = Kind::kBool;
      item.boolean = code == 0xc3;
      return item;
    case 0xc4:
      return with_length(Kind::kBin, 1);
    case 0xc5:
      return with_length(Kind::kBin, 2);
    case 0xc6:
      return with_length(Kind::kBin, 4);
    case 0xc7:
    case 0xc8:
    case 0xc9: {
      // Only the length is read here; `ext` goes on with the type byte and body, as it does for
      // the fixed sizes below.
      auto n = bigEndian(code == 0xc7 ? 1 : code == 0xc8 ? 2 : 4);
      if (!n.ok()) return n.error();
      return ext(*n);
    }
    case 0xca: {
      auto v = bigEndian(4);
      if (!v.ok()) return v.error();
      item.kind = Kind::kFloat32;
      // `bit_cast` needs equal sizes, hence the narrowing to 32 bits first. `3f 80 00 00` gives
      // 1.0, and widening to double loses nothing.
      item.float_value = std::bit_cast<float>(static_cast<uint32_t>(*v));
      return item;
    }
    case 0xcb: {
      auto v = bigEndian(8);
      if (!v.ok()) return v.error();
      item.kind = Kind::kFloat64;
      item.float_value = std::bit_cast<double>(*v);
      return item;
    }
    case 0xcc:
      return integer(1, false);
    case 0xcd:
      return integer(2, false);
    case 0xce:
      return integer(4, false);
    case 0xcf:
      return integer(8, false);
    case 0xd0:
      return integer(1, true);
    case 0xd1:
      return integer(2, true);
    case 0xd2:
      return integer(4, true);
    case 0xd3:
      return integer(8, true);
    case 0xd4:
      return ext(1);
    case 0xd5:
      return ext(2);
    case 0xd6:
      return ext(4);
    case 0xd7:
      return ext(8);
    case 0xd8:
      return ext(16);
    case 0xd9:
      return with_length(Kind::kStr, 1);
    case 0xda:
      return with_length(Kind::kStr, 2);
    case 0xdb:
      return with_length(Kind::kStr, 4);
    case 0xdc:
      return with_length(Kind::kArray, 2);
    case 0xdd:
      return with_length(Kind::kArray, 4);
    case 0xde:
      return with_length(Kind::kMap, 2);
    case 0xdf:
      return with_length(Kind::kMap, 4);
    default:
      // Among the bytes that get this far, only 0xc1 has no case, and msgpack leaves it
      // unassigned.
      return base::Error(fmt::format("invalid msgpack format byte 0x{:02x}", code));
  }
}

const char* MsgpackKindName(MsgpackItem::Kind kind) {
  switch (kind) {
    case Kind::kNil:
      return "nil";
    case Kind::kBool:
      return "bool";
    case Kind::kInt:
    case Kind::kUint:
      return "integer";
    case Kind::kFloat32:
    case Kind::kFloat64:
      return "float";
    case Kind::kStr:
      return "string";
    case Kind::kBin:
      return "binary";
    case Kind::kArray:
      return "array";
    case Kind::kMap:
      return "map";
    case Kind::kExt:
      return "extension";
  }
  return "item";
}

}  // namespace plugin::wire
