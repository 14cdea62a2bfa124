// Feeds arbitrary texts to the provider functions' parsers: nothing may crash, what parses
// must give the same answer when fed back (canonical IPv6, fully qualified names, TXT strings,
// the two forms of a domain name).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kestovar/functions/dns_name.h"
#include "kestovar/functions/idna.h"
#include "kestovar/functions/ip_address.h"
#include "kestovar/functions/spf_lookups.h"
#include "kestovar/functions/txt_strings.h"

namespace fn = kestovar::functions;

// Cuts the input at its first newline into two arguments, runs the parsers on them or on the whole
// text, and traps when a result breaks a property it must keep. Input that a parser rejects is no
// failure and just skips that parser's checks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t cut = text.find('\n');
  const std::string_view first = text.substr(0, cut);
  // Without a newline cut is npos, and cut + 1 would wrap to 0 and hand over the whole text, hence
  // the test.
  const std::string_view second = cut == std::string_view::npos ? "" : text.substr(cut + 1);

  if (auto canonical = fn::IPv6Canonical(first); canonical.ok()) {
    auto again = fn::IPv6Canonical(*canonical);
    if (!again.ok() || *again != *canonical) __builtin_trap();
  }
  (void)fn::ReverseName(first);
  if (auto range = fn::CidrRange(first); range.ok()) {
    if (!fn::ParseIP(range->start).ok() || !fn::ParseIP(range->end).ok()) __builtin_trap();
  }
  if (auto full = fn::Fqdn(first, second); full.ok()) {
    auto relative = fn::RelativeName(*full, second);
    if (!relative.ok()) __builtin_trap();
    auto back = fn::Fqdn(*relative, second);
    // The comparison is with the full name and not with the input, which may spell the same name
    // in another form.
    if (!back.ok() || *back != *full) __builtin_trap();
  }
  if (auto ascii = fn::IdnaToASCII(first); ascii.ok()) {
    auto unicode = fn::IdnaToUnicode(*ascii);
    if (!unicode.ok()) __builtin_trap();
    auto back = fn::IdnaToASCII(*unicode);
    if (!back.ok() || *back != *ascii) __builtin_trap();
  }
  (void)fn::IdnaToUnicode(first);
  if (auto lookups = fn::SpfLookups(text); lookups.ok() && *lookups < 0) __builtin_trap();
  auto parts = fn::TxtSplit(text);
  for (const auto& p : parts) {
    if (p.size() > fn::kMaxTxtString) __builtin_trap();
  }
  // This holds for an empty text too, which must come back empty.
  if (fn::TxtJoin(parts) != text) __builtin_trap();
  return 0;
}
