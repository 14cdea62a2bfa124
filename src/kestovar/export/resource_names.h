// The names the exported configuration gives its resources: derived from what each object is
// (owner name and type, "www_a", "apex_txt"), valid HCL identifiers, unique within one
// configuration.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace kestovar::exporter {

// An owner name relative to `zone` (both compared ignoring letter case and a final dot): "www"
// for "www.example.com." in "example.com."; the apex and names outside the zone are returned
// fully qualified, with their final dot.
std::string RelativeOwner(std::string_view owner, std::string_view zone);

// The identifier part for a relative owner name: lower case, every run of characters other
// than letters and digits one "_", "*" as "wildcard", the apex (a name ending in ".") as "apex";
// "r_" before one that would not start with a letter or "_".
std::string NamePart(std::string_view relative_owner);

// Hands out names unique among those it gave: the first request of a base gets it as it is,
// later ones "<base>_2", "<base>_3" … (skipping any already given). The result depends only
// on the order of the requests, so callers ask in a sorted order.
class ResourceNames {
 public:
  std::string Unique(const std::string& base);

 private:
  std::set<std::string> given_;
};

}  // namespace kestovar::exporter
