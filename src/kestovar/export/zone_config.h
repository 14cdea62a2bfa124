// The configuration of one zone as a user writes it by hand: each record set in the resource
// type that manages it, the probes, notifications and events of its pools, stable resource
// names, owner names relative to the zone, and an import block for every resource. Objects no
// resource type can hold as the service holds them are left out and listed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kestovar/export/zone_reader.h"

namespace kestovar::exporter {

// From this many plain record sets on, they are written as one kestovar_record with for_each
// over a map in locals (imported by one for_each import block, Terraform 1.7 and later).
inline constexpr size_t kForEachFrom = 6;

struct ZoneOptions {
  bool for_each = true;  // false: one resource block per plain record set
};

// An object left out of the configuration, and why.
struct Refusal {
  std::string object;  // "record set app.example.com. SRV", "probe 1f… (DNS) of app.example.com."
  std::string reason;
};

struct ZoneConfig {
  std::string main;     // main.tf: settings, locals and resources
  std::string imports;  // imports.tf: the import blocks
  std::vector<Refusal> refused;
  size_t resources = 0;  // resources written; a for_each resource counts its instances
};

ZoneConfig RenderZone(const ZoneContents& zone, const ZoneOptions& options);

// The comment file of the refusals: one "# object: reason" line each, after a heading.
std::string RefusalComments(const std::string& heading, const std::vector<Refusal>& refused);

}  // namespace kestovar::exporter
