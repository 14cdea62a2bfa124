/*
 * Builds closures that check one attribute value and put the attribute's key into the error text.
 * Each closure first rejects a value whose kind is not string, so the AsString calls that follow
 * rest on a checked kind. An empty Validation means the value passed; a failure carries one
 * message.
 */
#include "schema/framework/validators.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "base/gofmt.h"

namespace schema {
namespace {

// Folds case byte by byte, so a letter encoded in several bytes is not folded as a unit. The size
// test must come first: std::equal takes its length from `a` alone and would read past the end of
// a shorter `b`.
bool equalFold(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

Validation notString(const std::string& key) {
  return {{}, {fmt::format("expected type of {} to be string", key)}};
}

}  // namespace

ValidateFunc StringInSlice(std::vector<std::string> valid, bool ignore_case) {
  return [valid = std::move(valid), ignore_case](const Datum& v, const std::string& key) {
    if (v.kind() != Datum::Kind::kString) return notString(key);
    for (const auto& option : valid) {
      if (v.AsString() == option || (ignore_case && equalFold(v.AsString(), option)))
        return Validation{};
    }
    return Validation{{},
                      {fmt::format("expected {} to be one of [{}], got {}", key,
                                   fmt::join(valid, " "), v.AsString())}};
  };
}

ValidateFunc StringLenBetween(int min, int max) {
  return [min, max](const Datum& v, const std::string& key) {
    if (v.kind() != Datum::Kind::kString) return notString(key);
    auto len = v.AsString().size();
    // Negative bounds count as 0, because casting -1 straight to size_t would give a huge length.
    if (len < static_cast<size_t>(std::max(min, 0)) ||
        len > static_cast<size_t>(std::max(max, 0))) {
      return Validation{{},
                        {fmt::format("expected length of {} to be in the range ({} - {}), got {}",
                                     key, min, max, v.AsString())}};
    }
    return Validation{};
  };
}

std::optional<int64_t> ParseWholeNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // std::from_chars takes a leading minus but no plus, so the plus is stripped by hand. Without
    // this test "+-5" would then pass as -5.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty() || text.front() == '+') return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first byte that does not fit: "12ab" yields 12 with `end` at the "a", so
  // the whole text must be consumed. A value beyond 64 bits sets `ec`.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

ValidateFunc WholeNumberString() {
  return [](const Datum& v, const std::string& key) {
    if (v.kind() != Datum::Kind::kString) return notString(key);
    if (ParseWholeNumber(v.AsString())) return Validation{};
    return Validation{{},
                      {fmt::format("expected {} to be a whole number, got {}", key,
                                   base::GoQuote(v.AsString()))}};
  };
}

}  // namespace schema
