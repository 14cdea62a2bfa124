#include "kestovar/functions/quoted_argument.h"

#include <fmt/format.h>

namespace kestovar::functions {

std::string QuoteArgument(std::string_view value) {
  if (value.size() <= kQuotedBytes) return fmt::format("\"{}\"", value);
  size_t cut = kQuotedBytes;
  // A continuation byte (10xxxxxx) after the cut belongs to the character before it.
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  return fmt::format("\"{}\"… ({} bytes)", value.substr(0, cut), value.size());
}

}  // namespace kestovar::functions
