/*
 * Counts the DNS lookups written in an SPF record without querying anything. After the version
 * check the rest is split at spaces, each term is costed as a modifier or a mechanism, and the
 * costs are added up. The first bad term ends the count with an error. The total is returned as it
 * is, even above the limit.
 */
#include "kestovar/functions/spf_lookups.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "kestovar/functions/quoted_argument.h"

namespace kestovar::functions {

namespace {

constexpr std::string_view kVersion = "v=spf1";

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string_view> terms(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    // find gives npos for the last term, and min turns that into the end of the text. Runs of
    // spaces produce no empty terms.
    const size_t end = std::min(text.find(' ', i), text.size());
    out.push_back(text.substr(i, end - i));
    i = end;
  }
  return out;
}

struct Modifiers {
  bool redirect = false;
  bool exp = false;
};

// The lookups of a modifier ("name=value"): redirect costs one; each of redirect and exp may
// appear once.
base::Result<int64_t> modifierLookups(std::string_view term, size_t equals, Modifiers& seen) {
  const std::string name = lower(term.substr(0, equals));
  const std::string_view value = term.substr(equals + 1);
  if (name != "redirect" && name != "exp") return int64_t{0};
  // Refers into the caller's `seen`, which lives for the whole record, so a repeat is noticed
  // however far apart the two stand.
  bool& once = name == "redirect" ? seen.redirect : seen.exp;
  if (once) return base::Error(fmt::format("the modifier {} appears twice", name));
  once = true;
  if (value.empty()) return base::Error(fmt::format("{}= needs a domain", name));
  return int64_t{name == "redirect" ? 1 : 0};
}

// The lookups of a mechanism, with its qualifier.
base::Result<int64_t> mechanismLookups(std::string_view term) {
  if (!term.empty() && (term[0] == '+' || term[0] == '-' || term[0] == '~' || term[0] == '?')) {
    term.remove_prefix(1);
  }
  // The name ends at a domain or a prefix length, whichever comes first: "a/24" and
  // "a:mail.example/24" are both "a".
  const size_t end = std::min(term.find_first_of(":/"), term.size());
  const std::string name = lower(term.substr(0, end));
  // Text must follow the colon, so "include:" counts as having no domain.
  const bool has_domain = end < term.size() && term[end] == ':' && end + 1 < term.size();
  if (name == "include" || name == "exists") {
    if (!has_domain) return base::Error(fmt::format("{} needs \":\" and a domain", name));
    return int64_t{1};
  }
  if (name == "a" || name == "mx" || name == "ptr") return int64_t{1};
  if (name == "all" || name == "ip4" || name == "ip6") return int64_t{0};
  return base::Error(fmt::format("{} is not an SPF mechanism", QuoteArgument(term)));
}

}  // namespace

base::Result<int64_t> SpfLookups(std::string_view text) {
  // The byte after the version must be a space, so that "v=spf10" is not taken for this version.
  if (lower(text.substr(0, kVersion.size())) != kVersion ||
      (text.size() > kVersion.size() && text[kVersion.size()] != ' ')) {
    return base::Error("not an SPF record: it must start with \"v=spf1\"");
  }
  int64_t lookups = 0;
  Modifiers seen;
  for (std::string_view term : terms(text.substr(kVersion.size()))) {
    const size_t equals = term.find('=');
    const size_t name_end = term.find_first_of(":/");
    // A term is a modifier only if "=" comes before any ":" or "/". "redirect=b.example" is one;
    // "exists:a=b.example" is a mechanism whose domain holds the sign. Without ":" or "/",
    // `name_end` is npos and any "=" qualifies.
    auto cost = equals != std::string_view::npos && equals < name_end
                    ? modifierLookups(term, equals, seen)
                    : mechanismLookups(term);
    if (!cost.ok()) return cost.error();
    lookups += *cost;
  }
  return lookups;
}

}  // namespace kestovar::functions
