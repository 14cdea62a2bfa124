/*
 * Walks the nested blocks of a pool configuration and turns what contradicts itself, or leaves
 * requesters without an answer, into diagnostics. The public functions at the end keep no state
 * and can be called in any order. For directional pools, groupHolders gives the blocks to search
 * together with a label for messages, and address blocks become Range values in one 128-bit order
 * so that IPv4 and IPv6 share one comparison. For traffic-controller pools, the checks read the
 * `rdata` blocks and the backup setting. Values that are not known yet mostly make a check stay
 * silent, since it could otherwise warn about something that turns out fine.
 */
#include "kestovar/checks/pool_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/gofmt.h"
#include "kestovar/checks/config_values.h"
#include "kestovar/records/dns_compare.h"
#include "schema/framework/validators.h"

namespace kestovar {

namespace {

using schema::Path;
using schema::Value;
using Address = std::array<uint8_t, 16>;

constexpr int kIPv4MappedBits = 96;
constexpr int kAddressBits = 128;

// Both ends belong to the range, so a single address has low equal to high. The group stays empty
// until overlappingAddresses fills it in, because the parsing functions do not know which group
// they work for.
struct Range {
  Address low;
  Address high;
  std::string text;   // as configured
  std::string group;  // the group's description in messages
};

// A group's description in messages: its name (when it has one) and the block holding it.
std::string groupLabel(const char* kind, const Value& group, const std::string& holder) {
  // The label is more than message text: both group checks compare labels to decide whether two
  // entries belong to the same group. A change to its wording must keep different groups apart.
  std::string name = KnownText(AttributeOf(group, "name")).value_or("");
  if (name.empty()) return fmt::format("the {} group of {}", kind, holder);
  return fmt::format("the {} group {} of {}", kind, base::GoQuote(name), holder);
}

// IPv4 addresses in the IPv4-mapped part of the IPv6 space, so that one order covers both.
std::optional<Address> parseAddress(const std::string& text, int* bits) {
  // The IPv4 parse comes first and is the lenient one, which also takes numbers with leading
  // zeros.
  if (auto v4 = ParseIPv4(text, true)) {
    Address a{};
    a[10] = a[11] = 0xff;
    std::copy(v4->begin(), v4->end(), a.begin() + 12);
    *bits = kAddressBits - kIPv4MappedBits;
    return a;
  }
  *bits = kAddressBits;
  // The bit count is set even when this parse fails, so callers must test the result before
  // relying on it.
  return ParseIPv6(text);
}

// Sets or clears each bit from `from` to the end, with bit 0 the top bit of the first byte. When
// `from` is 128 nothing changes, which is how a full-length prefix yields a range of one address.
void setBits(Address& a, int from, bool one) {
  for (int i = from; i < kAddressBits; ++i) {
    auto mask = static_cast<uint8_t>(0x80 >> (i % 8));
    a[i / 8] = one ? a[i / 8] | mask : a[i / 8] & ~mask;
  }
}

std::optional<Range> cidrRange(const std::string& cidr) {
  size_t slash = cidr.find('/');
  if (slash == std::string::npos) return std::nullopt;
  int bits = 0;
  auto base = parseAddress(cidr.substr(0, slash), &bits);
  auto prefix = schema::ParseWholeNumber(cidr.substr(slash + 1));
  // The longest prefix depends on the address family: /33 is refused after an IPv4 address but
  // fine after an IPv6 one. Testing the bounds here also keeps the cast to int below from
  // overflowing.
  if (!base || !prefix || *prefix < 0 || *prefix > bits) return std::nullopt;
  int from = static_cast<int>(*prefix) + (kAddressBits - bits);
  Range r{*base, *base, cidr, ""};
  setBits(r.low, from, false);
  setBits(r.high, from, true);
  return r;
}

// The range an address block covers; nullopt for a block that is not one of the three forms.
std::optional<Range> rangeOf(const Value& block) {
  // An attribute that is absent, unknown or empty reads as empty text, and so counts as not set.
  auto text = [&](const char* name) { return KnownText(AttributeOf(block, name)).value_or(""); };
  int bits = 0;
  // The first form set wins, in the order cidr, address, start and end. A block that sets several
  // forms is reported by DirpoolAddressForms, not here.
  if (!text("cidr").empty()) return cidrRange(text("cidr"));
  if (!text("address").empty()) {
    auto a = parseAddress(text("address"), &bits);
    if (!a) return std::nullopt;
    return Range{*a, *a, text("address"), ""};
  }
  if (text("start").empty() || text("end").empty()) return std::nullopt;
  int end_bits = 0;
  auto low = parseAddress(text("start"), &bits);
  auto high = parseAddress(text("end"), &end_bits);
  // Without the bit comparison, an IPv4 start with an IPv6 end would pass as a huge range, since
  // both live in the same 128-bit order. A range whose end lies before its start is dropped too.
  if (!low || !high || bits != end_bits || *high < *low) return std::nullopt;
  return Range{*low, *high, text("start") + "-" + text("end"), ""};
}

// The blocks that hold groups: each `rdata` block (named by its host) and the `no_response`
// block.
std::vector<std::pair<Value, std::string>> groupHolders(const Value& config) {
  std::vector<std::pair<Value, std::string>> out;
  for (const auto& block : KnownElements(AttributeOf(config, "rdata"))) {
    auto host = KnownText(AttributeOf(block, "host")).value_or("");
    out.emplace_back(block, "rdata " + base::GoQuote(host));
  }
  for (const auto& block : KnownElements(AttributeOf(config, "no_response"))) {
    out.emplace_back(block, "no_response");
  }
  return out;
}

// Collects, for each region code, the distinct groups that list it, across all holders, and warns
// once per code found in two or more.
void regionCodesInTwoGroups(const Value& config, schema::Diagnostics& out) {
  std::map<std::string, std::vector<std::string>> groups_of_code;
  for (const auto& [holder, label] : groupHolders(config)) {
    for (const auto& geo : KnownElements(AttributeOf(holder, "geo_info"))) {
      std::string group = groupLabel("geo", geo, label);
      for (const auto& code : KnownElements(AttributeOf(geo, "codes"))) {
        // Codes are compared without regard to letter case, so us-ca in one group and US-CA in
        // another are the same region.
        auto& groups = groups_of_code[UpperASCII(code.AsString())];
        // A code repeated inside one group must not look like a second group.
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) {
          groups.push_back(group);
        }
      }
    }
  }
  for (const auto& [code, groups] : groups_of_code) {
    if (groups.size() < 2) continue;
    // The title gives the full number of groups while the detail names the first two, which the
    // size test above guarantees to exist. The map's order keeps the warnings sorted by code from
    // run to run.
    out.push_back(schema::WarningDiagnostic(
        fmt::format("kestovar_dirpool: the region code {} is in {} geo groups", code,
                    groups.size()),
        fmt::format("The region code {} is in {} and {}. A requester from there is served by "
                    "one of them only; the service may also refuse the pool.",
                    code, groups[0], groups[1]),
        Path::Root("rdata")));
  }
}

// Gathers the ranges of all IP groups, then compares each pair once. Blocks that rangeOf cannot
// read are left out.
void overlappingAddresses(const Value& config, schema::Diagnostics& out) {
  std::vector<Range> ranges;
  for (const auto& [holder, label] : groupHolders(config)) {
    for (const auto& ip : KnownElements(AttributeOf(holder, "ip_info"))) {
      std::string group = groupLabel("IP", ip, label);
      for (const auto& block : KnownElements(AttributeOf(ip, "ips"))) {
        if (auto r = rangeOf(block)) {
          r->group = group;
          ranges.push_back(std::move(*r));
        }
      }
    }
  }
  for (size_t i = 0; i < ranges.size(); ++i) {
    for (size_t j = i + 1; j < ranges.size(); ++j) {
      const Range& a = ranges[i];
      const Range& b = ranges[j];
      if (a.group == b.group || a.high < b.low || b.high < a.low) continue;
      out.push_back(schema::WarningDiagnostic(
          fmt::format("kestovar_dirpool: IP addresses {} and {} overlap", a.text, b.text),
          fmt::format("{} of {} overlaps {} of {}. A requester in both is served by one of them "
                      "only; the service may also refuse the pool.",
                      a.text, a.group, b.text, b.group),
          Path::Root("rdata")));
    }
  }
}

void noGroupForTheRest(const Value& config, schema::Diagnostics& out) {
  auto holders = groupHolders(config);
  // The holders list has known blocks only, so a smaller number than the configured total means
  // that a block still to be known might set the flag.
  if (ElementCount(AttributeOf(config, "rdata")) +
          ElementCount(AttributeOf(config, "no_response")) !=
      holders.size()) {
    return;  // some block is not known yet
  }
  for (const auto& [holder, label] : holders) {
    const Value* flag = AttributeOf(holder, "all_non_configured");
    // One flag that is missing, unknown or true is enough to stay silent. With no holder at all
    // the loop ends at once and the warning is given.
    if (flag == nullptr || flag->IsUnknown() || flag->AsBool()) return;
  }
  out.push_back(schema::WarningDiagnostic(
      "kestovar_dirpool: no group for all other requesters",
      "No rdata block and no no_response block sets all_non_configured = true, so requesters "
      "outside every geo and IP group of the pool get no answer.",
      Path::Root("rdata")));
}

bool isForcedInactive(const std::string& state) {
  const std::string s = UpperASCII(state);
  return s == "INACTIVE" || s == "FORCED_INACTIVE";
}

// A missing or unknown number, zero, and a number that does not convert to a 64-bit integer all
// count as no delay.
bool nonZero(const Value* number) {
  return number != nullptr && number->IsKnown() && number->AsNumber().AsInt64().value_or(0) != 0;
}

// Gives at most one warning, naming the first record with a delay. The caller must have made sure
// that the backup is known and empty.
void failoverWithoutBackup(const Value& config, const std::vector<Value>& records,
                           schema::Diagnostics& out) {
  std::string delayed;
  Path path = Path::Root("rdata");
  for (const auto& block : records) {
    if (!nonZero(AttributeOf(block, "failover_delay"))) continue;
    delayed = "rdata " + base::GoQuote(KnownText(AttributeOf(block, "host")).value_or(""));
    break;
  }
  // The pool's own delay matters only when no record has one; the diagnostic then points at that
  // attribute instead of `rdata`.
  if (delayed.empty() && nonZero(AttributeOf(config, "backup_record_failover_delay"))) {
    delayed = "backup_record_failover_delay";
    path = Path::Root(delayed);
  }
  if (delayed.empty()) return;
  out.push_back(schema::WarningDiagnostic(
      "kestovar_tcpool: a failover delay without a backup record",
      fmt::format("{} sets a failover delay, but the pool has no backup_record_rdata to fail "
                  "over to; the delay has no effect.",
                  delayed),
      path));
}

void everyRecordInactive(const Value& config, const std::vector<Value>& records, bool has_backup,
                         schema::Diagnostics& out) {
  // A record that is not known yet could be active, so the check needs all of them. Without the
  // test for an empty list, a pool with no known records would count as entirely inactive.
  if (records.empty() || records.size() != ElementCount(AttributeOf(config, "rdata"))) return;
  for (const auto& block : records) {
    auto state = KnownText(AttributeOf(block, "state"));
    // One record whose state is unknown, unset or anything else settles the matter.
    if (!state || !isForcedInactive(*state)) return;
  }
  out.push_back(schema::WarningDiagnostic(
      "kestovar_tcpool: every record is forced inactive",
      fmt::format("All {} records of the pool have state INACTIVE, so the pool answers only with "
                  "its backup record{}.",
                  records.size(), has_backup ? "" : ", and it has none"),
      Path::Root("rdata")));
}

// The forms an address block sets, by attribute.
std::vector<std::string> formsOf(const Value& block) {
  auto set = [&](const char* name) {
    return !KnownText(AttributeOf(block, name)).value_or("").empty();
  };
  std::vector<std::string> forms;
  if (set("cidr")) forms.emplace_back("cidr");
  if (set("address")) forms.emplace_back("address");
  // Either end alone counts as this form, unlike in rangeOf, which needs both. A block with
  // `address` and only `start` therefore sets two forms.
  if (set("start") || set("end")) forms.emplace_back("start/end");
  return forms;
}

}  // namespace

schema::Diagnostics TcpoolHostsOnce(const Value& config) {
  schema::Diagnostics out;
  std::map<std::string, int> blocks_of_host;
  for (const auto& block : KnownElements(AttributeOf(config, "rdata"))) {
    auto host = KnownText(AttributeOf(block, "host"));
    // Testing for exactly 2 reports a host once, at its second block; a third block raises the
    // count to 3 and adds nothing. Blocks with an unknown host are not counted.
    if (!host || ++blocks_of_host[*host] != 2) continue;
    out.push_back(schema::ErrorDiagnostic(
        fmt::format("kestovar_tcpool: rdata host {} is in two blocks", base::GoQuote(*host)),
        "The service holds one record per address, so it would keep one of the blocks and drop "
        "the other without a word; write one block per host.",
        Path::Root("rdata")));
  }
  return out;
}

schema::Diagnostics DirpoolAddressForms(const Value& config) {
  schema::Diagnostics out;
  for (const auto& [holder, label] : groupHolders(config)) {
    for (const auto& ip : KnownElements(AttributeOf(holder, "ip_info"))) {
      for (const auto& block : KnownElements(AttributeOf(ip, "ips"))) {
        const std::vector<std::string> forms = formsOf(block);
        if (forms.size() < 2) continue;
        out.push_back(schema::ErrorDiagnostic(
            fmt::format("kestovar_dirpool: an ips block of {} sets {}", groupLabel("IP", ip, label),
                        fmt::join(forms, " and ")),
            "An ips block names its addresses one way: cidr, address, or start and end.",
            Path::Root("rdata")));
      }
    }
  }
  return out;
}

schema::Diagnostics DirpoolGroupWarnings(const Value& config) {
  schema::Diagnostics out;
  regionCodesInTwoGroups(config, out);
  overlappingAddresses(config, out);
  noGroupForTheRest(config, out);
  return out;
}

schema::Diagnostics TcpoolWarnings(const Value& config) {
  schema::Diagnostics out;
  const Value* backup = AttributeOf(config, "backup_record_rdata");
  // Both checks below depend on whether there is a backup record, so neither runs while that is
  // open.
  if (backup == nullptr || backup->IsUnknown()) return out;
  const bool has_backup = !backup->AsString().empty();
  const auto records = KnownElements(AttributeOf(config, "rdata"));
  if (!has_backup) failoverWithoutBackup(config, records, out);
  everyRecordInactive(config, records, has_backup, out);
  return out;
}

}  // namespace kestovar
