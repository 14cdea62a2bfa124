/*
 * Appends msgpack formats to one growing buffer, choosing the shortest integer and length forms.
 * Nothing here tracks nesting: after an array or map header the caller must write exactly the
 * announced items, keys and values alternating for maps.
 */
#include "plugin/wire/msgpack_writer.h"

#include <bit>

namespace plugin::wire {

// Writes the low `bytes` bytes of `v`, highest first, and ignores the rest: 300 in two bytes is
// `01 2c`.
void MsgpackWriter::putBigEndian(uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) put(static_cast<uint8_t>(v >> (8 * i)));
}

void MsgpackWriter::Int(int64_t v) {
  if (v >= 0) {
    auto u = static_cast<uint64_t>(v);
    if (u <= 0x7f) {
      put(static_cast<uint8_t>(u));
    } else if (u <= 0xff) {
      put(0xcc);
      putBigEndian(u, 1);
    } else if (u <= 0xffff) {
      put(0xcd);
      putBigEndian(u, 2);
    } else if (u <= 0xffffffffu) {
      put(0xce);
      putBigEndian(u, 4);
    } else {
      put(0xcf);
      putBigEndian(u, 8);
    }
    return;
  }
  // Two's complement lets the low bytes stand for the negative value, as the reader extends the
  // sign again. -32 is the single byte `e0`, and -129 becomes `d1 ff 7f`.
  auto bits = static_cast<uint64_t>(v);
  if (v >= -32) {
    put(static_cast<uint8_t>(bits));
  } else if (v >= INT8_MIN) {
    put(0xd0);
    putBigEndian(bits, 1);
  } else if (v >= INT16_MIN) {
    put(0xd1);
    putBigEndian(bits, 2);
  } else if (v >= INT32_MIN) {
    put(0xd2);
    putBigEndian(bits, 4);
  } else {
    put(0xd3);
    putBigEndian(bits, 8);
  }
}

void MsgpackWriter::Float64(double v) {
  put(0xcb);
  putBigEndian(std::bit_cast<uint64_t>(v), 8);
}

// `fix_max` must fit in the low bits that `fix_base` leaves clear. Three array elements give 0x90
// | 3 = 0x93, while 16 no longer fit and give `dc 00 10`.
void MsgpackWriter::header(uint32_t n, uint8_t fix_base, uint32_t fix_max, uint8_t code16,
                           uint8_t code32) {
  if (n <= fix_max) {
    put(static_cast<uint8_t>(fix_base | n));
  } else if (n <= 0xffff) {
    put(code16);
    putBigEndian(n, 2);
  } else {
    put(code32);
    putBigEndian(n, 4);
  }
}

void MsgpackWriter::Str(std::string_view s) {
  auto n = static_cast<uint32_t>(s.size());
  // Strings have a one-byte length form that arrays and maps lack, so 32 to 255 bytes are handled
  // apart from `header`: 40 bytes start with `d9 28`.
  if (n > 31 && n <= 0xff) {
    put(0xd9);
    putBigEndian(n, 1);
  } else {
    header(n, 0xa0, 31, 0xda, 0xdb);
  }
  out_.append(s);
}

void MsgpackWriter::Bin(std::string_view b) {
  auto n = static_cast<uint32_t>(b.size());
  // Bin has no short form with the length in the format byte, so even an empty one takes `c4 00`.
  if (n <= 0xff) {
    put(0xc4);
    putBigEndian(n, 1);
  } else if (n <= 0xffff) {
    put(0xc5);
    putBigEndian(n, 2);
  } else {
    put(0xc6);
    putBigEndian(n, 4);
  }
  out_.append(b);
}

void MsgpackWriter::ArrayHeader(uint32_t n) { header(n, 0x90, 15, 0xdc, 0xdd); }

void MsgpackWriter::MapHeader(uint32_t n) { header(n, 0x80, 15, 0xde, 0xdf); }

void MsgpackWriter::Unknown() {
  put(0xd4);
  put(0x00);
  put(0x00);
}

}  // namespace plugin::wire
