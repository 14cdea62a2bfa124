/*
 * Brings the different spellings of a zone or owner name to one absolute form, so that they lead
 * to the same record set.
 */
#include "names.h"

namespace emulator {

std::string NormalizeZone(const std::string& zone) {
  if (!zone.empty() && zone.back() == '.') return zone;
  return zone + ".";
}

std::string QualifyName(const std::string& name, const std::string& zone) {
  if (name.empty() || name.back() == '.') return name;
  if (name == "@") return zone;
  const std::string bare_zone = zone.substr(0, zone.size() - 1);
  if (name == bare_zone) return zone;
  // The leading dot makes the match stop at a label boundary: in zone "zone1.", "myzone1" becomes
  // "myzone1.zone1.", not "myzone1.".
  const std::string suffix = "." + bare_zone;
  if (name.size() > suffix.size() &&
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return name + ".";
  }
  return name + "." + zone;
}

}  // namespace emulator
