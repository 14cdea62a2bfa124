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
  std::string store_file;               // none: the record sets live in memory only
  bool rrtype_codes = false;            // --rrtype-codes: answers write "A (1)"
  std::int64_t keep_alive_timeout = 5;  // seconds an idle connection is kept open
  bool stop_with_stdin = false;         // --stop-with-stdin: stop when standard input closes
  bool help = false;                    // --help: print Usage() and exit
  bool version = false;                 // --version: print the version and exit
};

// The --help text.
const char* Usage();

// Parses argv. Without --user, the account comes from KESTOVAR_USERNAME and KESTOVAR_PASSWORD.
// Returns nullopt and fills `error` on an unknown option, a missing value or a bad value.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);

}  // namespace emulator
