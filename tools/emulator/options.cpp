/*
 * Turns the command line into Options, with the account taken from the environment when none is
 * given. ParseOptions walks the arguments once from left to right: flags are handled first, then
 * takesValue decides whether the next argument belongs to this one, and a chain of comparisons
 * checks and stores it. The first mistake ends the walk with nullopt and a message in `error`,
 * which main prints.
 */
#include "options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace emulator {
namespace {

// The number must fill the whole text and lie within min and max, both included: "80x", "+80", "
// 80" and "" are refused, as is a value too large for 64 bits.
std::optional<std::int64_t> parseInt(std::string_view text, std::int64_t min, std::int64_t max) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

// Has to agree with the chain of comparisons in ParseOptions. An option missing here is reported
// as unknown even if the chain handles it; one listed here but absent from the chain would be
// accepted and its value dropped.
bool takesValue(std::string_view name) {
  for (const char* known : {"--port", "--host", "--user", "--token-lifetime", "--page-size",
                            "--schema-host", "--store", "--keep-alive-timeout"}) {
    if (name == known) return true;
  }
  return false;
}

}  // namespace

// The defaults in this text are plain words, not read from Options, so a changed default has to be
// changed here as well.
const char* Usage() {
  return "usage: kestovar-emulator [options]\n"
         "The Kestovar REST API in memory, on plain HTTP, for tests and offline trials.\n"
         "The first line on standard output is the port; the log goes to standard error.\n"
         "\n"
         "  --port N                 port to listen on; 0 (the default) picks a free one\n"
         "  --host ADDR              address to listen on (default 127.0.0.1)\n"
         "  --user NAME:PASSWORD     an account; repeat for more. Without any, the account is\n"
         "                           KESTOVAR_USERNAME with KESTOVAR_PASSWORD\n"
         "  --store FILE             keep the record sets and probes in FILE (JSON), read at\n"
         "                           start and written after every change, so they survive\n"
         "                           a restart\n"
         "  --token-lifetime SECONDS expires_in of granted tokens (default 3600; 0: never)\n"
         "  --page-size N            largest page of a listing (default 100)\n"
         "  --schema-host HOST       host of the profile schema URIs\n"
         "                           (default schemas.kestovar.com)\n"
         "  --rrtype-codes           write record types with their number in answers\n"
         "                           (\"A (1)\", \"AAAA (28)\")\n"
         "  --keep-alive-timeout SECONDS\n"
         "                           close a connection idle that long (default 5), and say so\n"
         "                           in a Keep-Alive header\n"
         "  --stop-with-stdin        stop when standard input reaches its end, as when the\n"
         "                           program that started it with a pipe ends\n"
         "  --version                print the version and exit\n"
         "  --help                   print this text and exit\n"
         "\n"
         "It stops on SIGTERM or SIGINT.\n";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    // Returns at once, leaving the rest unchecked: "--help --bogus" prints the help, while
    // "--bogus --help" fails at its first argument.
    if (name == "--help" || name == "-h") {
      options.help = true;
      return options;
    }
    if (name == "--version") {
      options.version = true;
      return options;
    }
    if (name == "--rrtype-codes") {
      options.rrtype_codes = true;
      continue;
    }
    if (name == "--stop-with-stdin") {
      options.stop_with_stdin = true;
      continue;
    }
    if (!takesValue(name)) {
      error = "unknown option " + std::string(name) + " (see --help)";
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      error = "missing value for " + std::string(name);
      return std::nullopt;
    }
    // Takes the next argument whatever it looks like: "--host --version" sets the host to
    // "--version". When an option other than --user is repeated, the last value wins.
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
      // Splits at the first colon, so a password may contain more of them: "ann:p:q" is ann with
      // "p:q". "ann:" gives an empty password, and ":p" is refused for its empty name.
      const auto colon = value.find(':');
      if (colon == std::string_view::npos || colon == 0) {
        error = "--user: expected NAME:PASSWORD";
        return std::nullopt;
      }
      options.users.emplace_back(value.substr(0, colon), value.substr(colon + 1));
    } else if (name == "--token-lifetime") {
      // The limit is 3153600000 seconds, more than a 32-bit int holds; the LL makes the
      // multiplication 64-bit.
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
    } else if (name == "--keep-alive-timeout") {
      // At least 1, because serveConnection passes this to poll as the idle wait, and 0 would not
      // wait for a request at all.
      auto seconds = parseInt(value, 1, 24 * 3600);
      if (!seconds) {
        error = "--keep-alive-timeout: expected seconds (1 or more)";
        return std::nullopt;
      }
      options.keep_alive_timeout = *seconds;
    } else if (name == "--schema-host") {
      options.schema_host = value;
    } else if (name == "--store") {
      // main takes an empty store_file to mean that nothing is kept on disk, so an empty name is
      // refused here instead of quietly turning the store off.
      if (value.empty()) {
        error = "--store: expected a file name";
        return std::nullopt;
      }
      options.store_file = value;
    }
  }
  // The environment is consulted only without any --user; the two sources are not merged. An unset
  // or empty user name leaves the list empty, which main warns about, while an unset password
  // counts as an empty one.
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
