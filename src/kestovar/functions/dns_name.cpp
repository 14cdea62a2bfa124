/*
 * Turns owner names between their relative and fully qualified forms and checks them on the way.
 * ZoneName first brings the zone to a checked text with a final dot; Fqdn and RelativeName then
 * work on texts without that dot, so one label check and one zone comparison serve both. Errors
 * from these two begin with "name ", "zone " or "the fully qualified name ", and a caller can tell
 * the argument at fault from that beginning.
 */
#include "kestovar/functions/dns_name.h"

#include <fmt/format.h>

#include <algorithm>

namespace kestovar::functions {

namespace {

// RFC 1035: 63 bytes a label, 255 bytes a name on the wire, which leaves 253 for its text
// without the final dot.
constexpr size_t kMaxLabel = 63;
constexpr size_t kMaxName = 253;

bool isSpaceOrControl(char c) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would count as
  // control characters; as it is, UTF-8 bytes pass.
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7f;
}

// Checks a dotted name given without its final dot ("" is the root).
base::Status checkLabels(std::string_view text) {
  // The root has no labels, so it must leave before the loop, which would report its empty text as
  // an empty label.
  if (text.empty()) return base::Ok();
  if (text.size() > kMaxName) {
    return base::Error(
        fmt::format("is {} characters long; a name has at most {}", text.size(), kMaxName));
  }
  if (std::any_of(text.begin(), text.end(), isSpaceOrControl)) {
    return base::Error("contains a space or a control character");
  }
  size_t start = 0;
  while (true) {
    // For "a..b" the first pass finds the dot at 1 and a length of 1; the second starts at 2,
    // finds the dot at 2 and gets length 0, which is the error.
    const size_t dot = text.find('.', start);
    const size_t len = (dot == std::string_view::npos ? text.size() : dot) - start;
    if (len == 0) return base::Error("has an empty label (two dots in a row, or a leading dot)");
    // "@" stands for the zone itself, so it cannot also be a label.
    if (text.substr(start, len) == "@") return base::Error("has \"@\" as a label");
    if (len > kMaxLabel) {
      return base::Error(
          fmt::format("has a label of {} characters; a label has at most {}", len, kMaxLabel));
    }
    if (dot == std::string_view::npos) return base::Ok();
    start = dot + 1;
  }
}

// Drops one dot at most, so "a.." becomes "a." and checkLabels still refuses its empty last label.
std::string_view withoutFinalDot(std::string_view text) {
  return !text.empty() && text.back() == '.' ? text.substr(0, text.size() - 1) : text;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The part of the absolute `name` (no final dot) before the zone (no final dot): "" for the
// zone itself, an error when the name is outside the zone.
base::Result<std::string> partBeforeZone(std::string_view name, std::string_view zone,
                                         std::string_view zone_text) {
  // Every name lies in the root zone, so the whole name is the part before it.
  if (zone.empty()) return std::string(name);
  if (equalIgnoringCase(name, zone)) return std::string();
  if (name.size() > zone.size() + 1 && name[name.size() - zone.size() - 1] == '.' &&
      equalIgnoringCase(name.substr(name.size() - zone.size()), zone)) {
    return std::string(name.substr(0, name.size() - zone.size() - 1));
  }
  return base::Error(fmt::format("is not in the zone {}", zone_text));
}

}  // namespace

base::Result<std::string> ZoneName(std::string_view zone) {
  if (zone.empty()) return base::Error("is empty; the root zone is written \".\"");
  if (zone == ".") return std::string(".");
  auto status = checkLabels(withoutFinalDot(zone));
  if (!status.ok()) return status.error();
  return std::string(withoutFinalDot(zone)) + ".";
}

base::Result<std::string> Fqdn(std::string_view name, std::string_view zone) {
  auto z = ZoneName(zone);
  if (!z.ok()) return base::Error("zone " + z.error().message());
  // This has to come before the label check, which refuses "@".
  if (name.empty() || name == "@") return *z;
  const std::string_view zone_bare = *z == "." ? "" : withoutFinalDot(*z);
  const std::string_view bare = withoutFinalDot(name);
  auto status = checkLabels(bare);
  if (!status.ok()) return base::Error("name " + status.error().message());
  if (name.back() == '.') {
    auto part = partBeforeZone(bare, zone_bare, *z);
    if (!part.ok()) return base::Error("name " + part.error().message());
    // The name comes back in its own letter case, although the zone was matched without regard to
    // case.
    return bare.empty() ? std::string(".") : std::string(name);
  }
  const std::string full =
      zone_bare.empty() ? std::string(name) : fmt::format("{}.{}", name, zone_bare);
  // A name that passed alone can be too long once joined: 250 characters plus a dot and
  // "example.com" make 262, above the limit of 253.
  status = checkLabels(full);
  if (!status.ok()) return base::Error("the fully qualified name " + status.error().message());
  return full + ".";
}

base::Result<std::string> RelativeName(std::string_view name, std::string_view zone) {
  auto z = ZoneName(zone);
  if (!z.ok()) return base::Error("zone " + z.error().message());
  // Unlike in Fqdn, the empty name does not stand for the zone here, and "@" is refused too, by
  // checkLabels.
  if (name.empty()) return base::Error("name is empty");
  const std::string_view bare = withoutFinalDot(name);
  auto status = checkLabels(bare);
  if (!status.ok()) return base::Error("name " + status.error().message());
  const std::string_view zone_bare = *z == "." ? "" : withoutFinalDot(*z);
  auto part = partBeforeZone(bare, zone_bare, *z);
  if (!part.ok()) return base::Error("name " + part.error().message());
  return part->empty() ? std::string("@") : *part;
}

}  // namespace kestovar::functions
