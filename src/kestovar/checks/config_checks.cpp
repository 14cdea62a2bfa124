#include "kestovar/checks/config_checks.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "base/gofmt.h"
#include "kestovar/checks/config_values.h"
#include "kestovar/checks/pool_checks.h"
#include "kestovar/checks/record_checks.h"
#include "schema/framework/validators.h"

namespace kestovar {

namespace {

using schema::Diagnostics;
using schema::Path;
using schema::Value;

constexpr size_t kShownValue = 64;  // longer values are cut in messages

std::string shown(const std::string& value) {
  if (value.size() <= kShownValue) return base::GoQuote(value);
  return base::GoQuote(value.substr(0, kShownValue)) + "...";
}

void report(const Finding& f, const std::string& resource, const std::string& attribute,
            const std::string& value, const Path& path, Diagnostics& out) {
  out.push_back({f.severity,
                 fmt::format("{}: {} {} {}", resource, attribute, shown(value), f.message), "",
                 path});
}

// The record data `values` of a record set of `type`, one by one and as a whole; with
// `warn_only` what is wrong is a warning.
void checkRecordValues(const std::string& resource, const std::string& type,
                       const std::string& attribute, const Path& path,
                       const std::vector<Value>& values, size_t count, Diagnostics& out,
                       bool warn_only = false) {
  for (const auto& v : values) {
    for (auto f : CheckRdata(type, v.AsString())) {
      if (warn_only) f.severity = schema::Severity::kWarning;
      report(f, resource, attribute, v.AsString(), path, out);
    }
  }
  if (auto f = CheckRdataCount(type, count)) {
    out.push_back({f->severity,
                   fmt::format("{}: {} of type {} {}", resource, attribute, type, f->message), "",
                   path});
  }
}

void checkIntTTL(const std::string& resource, const Value& config, Diagnostics& out) {
  const Value* ttl = AttributeOf(config, "ttl");
  if (ttl == nullptr || !ttl->IsKnown()) return;
  auto n = ttl->AsNumber().AsInt64();
  if (!n) return;  // the framework reports numbers beyond 64 bits
  if (auto f = CheckTTLValue(*n)) {
    report(*f, resource, "ttl", std::to_string(*n), Path::Root("ttl"), out);
  }
}

// The hosts of record blocks (`rdata` of the pools) as record data of `type`.
std::vector<Value> hostsOf(const Value& config) {
  std::vector<Value> hosts;
  for (const auto& block : KnownElements(AttributeOf(config, "rdata"))) {
    const Value* host = AttributeOf(block, "host");
    if (host != nullptr && host->IsKnown()) hosts.push_back(*host);
  }
  return hosts;
}

void onlyOnce(const std::string& block, const Value* blocks, const Path& path,
              const std::string& prefix, Diagnostics& out) {
  size_t count = ElementCount(blocks);
  if (count <= 1) return;
  out.push_back(schema::ErrorDiagnostic(
      fmt::format("{}{}: only 0 or 1 blocks alowed, got: {}", prefix, block, count), "", path));
}

// `geo_info` and `ip_info` once in each group holder of a directional pool.
void groupsOnlyOnce(const Value& config, Diagnostics& out) {
  for (const auto& block : KnownElements(AttributeOf(config, "rdata"))) {
    onlyOnce("ip_info", AttributeOf(block, "ip_info"), Path::Root("rdata"), "", out);
    onlyOnce("geo_info", AttributeOf(block, "geo_info"), Path::Root("rdata"), "", out);
  }
  const auto none = KnownElements(AttributeOf(config, "no_response"));
  for (size_t i = 0; i < none.size(); ++i) {
    Path at = Path::Root("no_response").Index(static_cast<int64_t>(i));
    onlyOnce("ip_info", AttributeOf(none[i], "ip_info"), at.Attr("ip_info"), "", out);
    onlyOnce("geo_info", AttributeOf(none[i], "geo_info"), at.Attr("geo_info"), "", out);
  }
  onlyOnce("no_response", AttributeOf(config, "no_response"), Path::Root("no_response"), "", out);
}

void append(Diagnostics& out, const Diagnostics& more) {
  out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

Diagnostics CheckRecordConfig(const Value& config) {
  Diagnostics out;
  const std::string resource = "kestovar_record";
  if (auto ttl = KnownText(AttributeOf(config, "ttl"))) {
    // Text that is no whole number at all is the validator's to report.
    if (auto n = schema::ParseWholeNumber(*ttl)) {
      if (auto f = CheckTTLValue(*n)) report(*f, resource, "ttl", *ttl, Path::Root("ttl"), out);
    }
  }
  auto type = KnownText(AttributeOf(config, "type"));
  if (!type) return out;
  const Value* rdata = AttributeOf(config, "rdata");
  checkRecordValues(resource, *type, "rdata", Path::Root("rdata"), KnownElements(rdata),
                    ElementCount(rdata), out);
  return out;
}

Diagnostics CheckTcpoolConfig(const Value& config) {
  Diagnostics out;
  const std::string resource = "kestovar_tcpool";
  checkIntTTL(resource, config, out);
  checkRecordValues(resource, "A", "rdata host", Path::Root("rdata"), hostsOf(config), 0, out);
  if (auto backup = KnownText(AttributeOf(config, "backup_record_rdata"));
      backup && !backup->empty()) {
    for (const auto& f : CheckRdata("A", *backup)) {
      report(f, resource, "backup_record_rdata", *backup, Path::Root("backup_record_rdata"), out);
    }
  }
  append(out, TcpoolHostsOnce(config));
  append(out, TcpoolWarnings(config));
  return out;
}

Diagnostics CheckRdpoolConfig(const Value& config) {
  Diagnostics out;
  const std::string resource = "kestovar_rdpool";
  checkIntTTL(resource, config, out);
  checkRecordValues(resource, "A", "rdata", Path::Root("rdata"),
                    KnownElements(AttributeOf(config, "rdata")), 0, out);
  return out;
}

Diagnostics CheckDirpoolConfig(const Value& config) {
  Diagnostics out;
  const std::string resource = "kestovar_dirpool";
  checkIntTTL(resource, config, out);
  if (auto type = KnownText(AttributeOf(config, "type"))) {
    // A directional pool serves each of its records to other requesters, so a CNAME pool may
    // hold several. Its hosts only get warnings: which data the service takes in a pool's
    // records is its own to decide, and a check must not refuse what it accepts.
    checkRecordValues(resource, *type, "rdata host", Path::Root("rdata"), hostsOf(config), 0, out,
                      true);
  }
  groupsOnlyOnce(config, out);
  append(out, DirpoolAddressForms(config));
  append(out, DirpoolGroupWarnings(config));
  return out;
}

Diagnostics CheckProbeConfig(const std::string& type_name, const std::string& block,
                             const Value& config) {
  Diagnostics out;
  onlyOnce(block, AttributeOf(config, block), Path::Root(block),
           fmt::format("Could not load {} configuration: ", type_name), out);
  return out;
}

}  // namespace kestovar
