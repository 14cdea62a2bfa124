/*
 * Walks the arguments once from left to right and fills an ExportOptions, returning at the first
 * one it cannot use. Plain flags are matched first; then a shared helper tries the options that
 * take a value and moves the loop index past a separate one. Zones are normalised and checked
 * before they are stored, and whether there is anything to export is tested only after the last
 * argument.
 */
#include "kestovar/export/export_options.h"

#include <algorithm>

#include "kestovar/functions/dns_name.h"
#include "kestovar/records/common.h"

namespace kestovar::exporter {

namespace {

// The value of `--name VALUE` or `--name=VALUE` at args[i] (advancing i past VALUE); none when
// args[i] is another option.
base::Result<std::optional<std::string>> valueOf(const std::vector<std::string>& args, size_t& i,
                                                 const std::string& name) {
  const std::string& arg = args[i];
  // The value may be empty here: "--out=" yields an empty string, which ParseExportOptions then
  // rejects.
  if (arg.rfind(name + "=", 0) == 0) return std::optional(arg.substr(name.size() + 1));
  if (arg != name) return std::optional<std::string>();
  if (i + 1 >= args.size()) return base::Error(name + " needs a value");
  return std::optional(args[++i]);
}

base::Status addZone(const std::string& text, ExportOptions& options) {
  auto zone = functions::ZoneName(text);
  if (!zone.ok()) return zone.error().WithPrefix("--zone " + text + ": ");
  if (*zone == ".") return base::Error("--zone .: the root is not a zone to export");
  if (auto st = checkKeyPart("zone", *zone); !st.ok()) return st;
  // Compared in normalised form, so two spellings that ZoneName maps to one name are stored once,
  // at the place of the first.
  if (std::find(options.zones.begin(), options.zones.end(), *zone) == options.zones.end()) {
    options.zones.push_back(*zone);
  }
  return base::Ok();
}

}  // namespace

base::Result<ExportOptions> ParseExportOptions(const std::vector<std::string>& args) {
  ExportOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      // Returns at once, so later arguments go unchecked and no zone is needed; an error in an
      // earlier argument still wins.
      options.help = true;
      return options;
    }
    if (arg == "--groups") {
      options.groups = true;
      continue;
    }
    if (arg == "--no-for-each") {
      options.for_each = false;
      continue;
    }
    auto zone = valueOf(args, i, "--zone");
    if (!zone.ok()) return zone.error();
    if (*zone) {
      if (auto st = addZone(**zone, options); !st.ok()) return st.error();
      continue;
    }
    auto out = valueOf(args, i, "--out");
    if (!out.ok()) return out.error();
    if (!*out) return base::Error("unknown option: " + arg);
    if ((*out)->empty()) return base::Error("--out needs a directory");
    options.out = **out;
  }
  if (options.zones.empty() && !options.groups) {
    return base::Error("name at least one --zone (or --groups)");
  }
  return options;
}

}  // namespace kestovar::exporter
