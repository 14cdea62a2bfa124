// Byte-level msgpack output in the smallest format for each value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plugin::wire {

class MsgpackWriter {
 public:
  // Largest length a str, bin, array or map header can carry.
  static constexpr uint64_t kMaxLength = 0xffffffffu;

  void Nil() { put(0xc0); }
  void Bool(bool b) { put(b ? 0xc3 : 0xc2); }
  void Int(int64_t v);
  void Float64(double v);
  void Str(std::string_view s);
  void Bin(std::string_view b);
  void ArrayHeader(uint32_t n);
  void MapHeader(uint32_t n);
  // The unrefined unknown value: fixext1 of type 0 with a zero byte.
  void Unknown();

  std::string Take() { return std::move(out_); }

 private:
  void put(uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void putBigEndian(uint64_t v, int bytes);
  void header(uint32_t n, uint8_t fix_base, uint32_t fix_max, uint8_t code16, uint8_t code32);

  std::string out_;
};

}  // namespace plugin::wire
