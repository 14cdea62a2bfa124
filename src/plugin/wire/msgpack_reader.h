// Byte-level msgpack input: one item header at a time, with str, bin and ext bodies read whole.
// Every length is checked against the remaining input before it is used.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace plugin::wire {

struct MsgpackItem {
  enum class Kind { kNil, kBool, kInt, kUint, kFloat32, kFloat64, kStr, kBin, kArray, kMap, kExt };
  Kind kind = Kind::kNil;
  bool boolean = false;
  int64_t int_value = 0;
  uint64_t uint_value = 0;
  double float_value = 0;
  std::string_view body;  // str, bin and ext bodies
  uint32_t length = 0;    // element count of arrays, entry count of maps
  int8_t ext_type = 0;
};

class MsgpackReader {
 public:
  explicit MsgpackReader(std::string_view input) : in_(input) {}

  base::Result<MsgpackItem> Next();
  size_t remaining() const { return in_.size() - pos_; }

 private:
  base::Result<uint64_t> bigEndian(int bytes);
  base::Result<std::string_view> body(uint64_t length);

  std::string_view in_;
  size_t pos_ = 0;
};

// A short name of the item's kind for messages: "string", "array", ...
const char* MsgpackKindName(MsgpackItem::Kind kind);

}  // namespace plugin::wire
