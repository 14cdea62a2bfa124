// Command-line options of kestovar-emulator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace emulator {

struct Options {
  std::string host = "127.0.0.1";
  int port = 0;
  std::vector<std::pair<std::string, std::string>> users;  // name, password
  std::int64_t token_lifetime = 3600;                      // seconds; 0: never expires
  std::int64_t page_size = 100;
  std::string schema_host = "schemas.kestovar.com";
};

// Parses argv. Without --user, the account comes from KESTOVAR_USERNAME and KESTOVAR_PASSWORD.
// Returns nullopt and fills `error` on a bad option.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);

}  // namespace emulator
