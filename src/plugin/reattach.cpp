#include "plugin/reattach.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace plugin {

namespace {

// Single quotes for a POSIX shell; a quote inside (from a socket directory's name) ends the
// quoted text, is escaped and starts it again.
std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string ReattachValue(const std::vector<std::string>& provider_addresses, long pid,
                          const std::string& socket_path) {
  nlohmann::ordered_json all = nlohmann::ordered_json::object();
  for (const auto& address : provider_addresses) {
    all[address] = {{"Protocol", "grpc"},
                    {"ProtocolVersion", 5},
                    {"Pid", pid},
                    {"Test", true},
                    {"Addr", {{"Network", "unix"}, {"String", socket_path}}}};
  }
  return all.dump();
}

std::string DebugBanner(const std::string& reattach_value) {
  return fmt::format(
      "Provider started in debug mode. To attach Terraform or OpenTofu, set the "
      "TF_REATTACH_PROVIDERS environment variable with the following:\n\n"
      "\tTF_REATTACH_PROVIDERS={}\n\n"
      "The host then uses this process instead of starting its own; stop it with Ctrl-C.\n",
      shellQuoted(reattach_value));
}

}  // namespace plugin
