/*
 * Checks a profile in two steps, first its "@context" and then, for the pools that need it, the
 * length of "rdataInfo"; the first failure is returned as text.
 */
#include "profile_check.h"

namespace emulator {

std::string CheckProfile(const Json& profile, const Json& rdata, const std::string& schema_host) {
  if (!profile.is_object()) return "profile must be a JSON object";
  auto context = profile.find("@context");
  if (context == profile.end() || !context->is_string()) return "profile has no @context";
  const std::string base = "http://" + schema_host + "/";
  const std::string text = context->get<std::string>();
  bool known = false;
  for (const char* kind : {"DirPool", "RDPool", "SBPool", "TCPool"}) {
    // Compared as exact text, so another scheme or letter case is unknown.
    known = known || text == base + kind + ".jsonschema";
  }
  if (!known) return "unknown profile @context " + text;
  // Pools that pair each rdata entry with an "rdataInfo" entry by position.
  if (text != base + "TCPool.jsonschema" && text != base + "DirPool.jsonschema") return {};
  auto info = profile.find("rdataInfo");
  // An rdata that is not a list counts as 0 entries, and then only an empty "rdataInfo" fits.
  const std::size_t records = rdata.is_array() ? rdata.size() : 0;
  if (info == profile.end() || !info->is_array() || info->size() != records) {
    return "rdataInfo must have one entry per rdata entry";
  }
  return {};
}

}  // namespace emulator
