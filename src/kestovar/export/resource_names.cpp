/*
 * Shortens owner names relative to their zone and turns names into unique resource labels.
 * RelativeOwner keeps a final dot only on names it could not shorten, and NamePart reads that dot
 * as the sign of the apex.
 */
#include "kestovar/export/resource_names.h"

#include <fmt/format.h>

namespace kestovar::exporter {

namespace {

std::string lowerWithoutFinalDot(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string RelativeOwner(std::string_view owner, std::string_view zone) {
  const std::string qualified =
      owner.empty() || owner.back() != '.' ? std::string(owner) + "." : std::string(owner);
  const std::string name = lowerWithoutFinalDot(owner);
  const std::string apex = lowerWithoutFinalDot(zone);
  if (name.size() > apex.size() + 1 &&
      name.compare(name.size() - apex.size(), apex.size(), apex) == 0 &&
      name[name.size() - apex.size() - 1] == '.') {
    return std::string(owner.substr(0, name.size() - apex.size() - 1));
  }
  return qualified;
}

std::string NamePart(std::string_view relative_owner) {
  if (!relative_owner.empty() && relative_owner.back() == '.') return "apex";
  std::string out;
  bool gap = false;
  for (char c : relative_owner) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '*') {
      if (!out.empty() && out.back() != '_') out += '_';
      out += "wildcard";
      gap = false;
    } else if (isAlnum(c)) {
      if (gap && !out.empty()) out += '_';
      out += c;
      gap = false;
    } else if (c == '_' && out.empty()) {
      // Keeps a leading underscore, while later ones only mark a gap: "_sip._tcp" becomes
      // "_sip_tcp".
      out += c;
    } else {
      gap = true;
    }
  }
  // An HCL identifier cannot start with a digit, so "10" becomes "r_10".
  if (out.empty() || (out.front() >= '0' && out.front() <= '9')) out = "r_" + out;
  return out;
}

std::string ResourceNames::Unique(const std::string& base) {
  std::string name = base;
  // Numbered names are checked too: "www", "www", "www_2" give "www", "www_2", "www_2_2".
  for (int n = 2; given_.count(name) != 0; ++n) name = fmt::format("{}_{}", base, n);
  given_.insert(name);
  return name;
}

}  // namespace kestovar::exporter
