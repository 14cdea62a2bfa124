#include "options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace emulator {
namespace {

std::optional<std::int64_t> parseInt(std::string_view text, std::int64_t min, std::int64_t max) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--help" || name == "-h") {
      error =
          "usage: kestovar-emulator --port N [--host ADDR] [--user NAME:PASSWORD]... "
          "[--token-lifetime SECONDS] [--page-size N] [--schema-host HOST]";
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      error = "missing value for " + std::string(name);
      return std::nullopt;
    }
    const std::string_view value = argv[++i];
    if (name == "--port") {
      auto port = parseInt(value, 0, 65535);
      if (!port) {
        error = "--port: not a port number";
        return std::nullopt;
      }
      options.port = static_cast<int>(*port);
    } else if (name == "--host") {
      options.host = value;
    } else if (name == "--user") {
      const auto colon = value.find(':');
      if (colon == std::string_view::npos || colon == 0) {
        error = "--user: expected NAME:PASSWORD";
        return std::nullopt;
      }
      options.users.emplace_back(value.substr(0, colon), value.substr(colon + 1));
    } else if (name == "--token-lifetime") {
      auto lifetime = parseInt(value, 0, 100LL * 365 * 24 * 3600);
      if (!lifetime) {
        error = "--token-lifetime: expected seconds (0 or more)";
        return std::nullopt;
      }
      options.token_lifetime = *lifetime;
    } else if (name == "--page-size") {
      auto size = parseInt(value, 1, 1000000);
      if (!size) {
        error = "--page-size: expected a positive number";
        return std::nullopt;
      }
      options.page_size = *size;
    } else if (name == "--schema-host") {
      options.schema_host = value;
    } else {
      error = "unknown option " + std::string(name);
      return std::nullopt;
    }
  }
  if (options.users.empty()) {
    const char* user = std::getenv("KESTOVAR_USERNAME");
    const char* password = std::getenv("KESTOVAR_PASSWORD");
    if (user != nullptr && *user != '\0') {
      options.users.emplace_back(user, password != nullptr ? password : "");
    }
  }
  return options;
}

}  // namespace emulator
