/*
 * Quotes a value for error texts; the size printed after a cut is the whole value's, not the
 * prefix's.
 */
#include "kestovar/functions/quoted_argument.h"

#include <fmt/format.h>

#include "base/utf8_prefix.h"

namespace kestovar::functions {

std::string QuoteArgument(std::string_view value) {
  if (value.size() <= kQuotedBytes) return fmt::format("\"{}\"", value);
  return fmt::format("\"{}\"… ({} bytes)", base::Utf8Prefix(value, kQuotedBytes), value.size());
}

}  // namespace kestovar::functions
