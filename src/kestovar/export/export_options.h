// The command line of the export subcommand.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace kestovar::exporter {

inline constexpr const char* kExportUsage =
    "usage: terraform-provider-kestovar export --zone ZONE [--zone ZONE]... [--out DIR]\n"
    "                                          [--groups] [--no-for-each]\n"
    "  Writes DIR/<zone>/main.tf and imports.tf for each zone (and DIR/groups/ with --groups):\n"
    "  the zone's record sets, pools, probes, notifications and events as resources, each with\n"
    "  an import block, so that `terraform plan` there imports everything and changes nothing.\n"
    "  What no resource type can hold is left out and listed in DIR/<zone>/refused.tf.\n"
    "  The service is reached with KESTOVAR_USERNAME, KESTOVAR_PASSWORD and KESTOVAR_BASEURL.\n"
    "  --zone ZONE    a zone to export, e.g. example.com (repeatable)\n"
    "  --out DIR      where to write (default: the current directory); existing files are\n"
    "                 never overwritten\n"
    "  --groups       also export the geo and IP groups of the user's accounts\n"
    "  --no-for-each  one resource block per plain record set, also in large zones\n"
    "  --help         this text\n";

struct ExportOptions {
  std::vector<std::string> zones;  // fully qualified, with their final dot, without repeats
  std::string out = ".";
  bool groups = false;
  bool for_each = true;
  bool help = false;
};

// The options of `args` (those after "export"): "--zone Z" and "--zone=Z" alike. Needs a zone
// or --groups unless --help; an unknown option, a missing value or an invalid zone is an error.
base::Result<ExportOptions> ParseExportOptions(const std::vector<std::string>& args);

}  // namespace kestovar::exporter
