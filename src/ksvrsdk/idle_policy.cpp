/*
 * Turns a server's keep-alive announcement into a yes or no on reusing an idle connection. The
 * parsed header gives an optional time-out, and the reuse check falls back to the fixed limits
 * when it is empty.
 */
#include "ksvrsdk/idle_policy.h"

#include <cctype>
#include <charconv>

namespace ksvrsdk {
namespace {

std::string_view trimmedSpace(std::string_view text) {
  // The cast is needed because isspace is undefined for negative char values.
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

bool namedTimeout(std::string_view name) {
  constexpr std::string_view kTimeout = "timeout";
  if (name.size() != kTimeout.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != kTimeout[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::chrono::seconds> KeepAliveTimeout(std::string_view header) {
  while (!header.empty()) {
    const size_t comma = header.find(',');
    const std::string_view part = trimmedSpace(header.substr(0, comma));
    // Advancing before the checks lets `continue` move on; without a comma the header becomes
    // empty and the loop ends.
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    const size_t equals = part.find('=');
    if (equals == std::string_view::npos || !namedTimeout(trimmedSpace(part.substr(0, equals)))) {
      continue;
    }
    const std::string_view value = trimmedSpace(part.substr(equals + 1));
    int64_t seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // The whole value must be a number: "5s" stops early and "" fails to parse. Either ends the
    // search, so a later "timeout" is not tried.
    if (error != std::errc() || end != value.data() + value.size() || seconds < 0) {
      return std::nullopt;
    }
    return std::chrono::seconds(seconds);
  }
  return std::nullopt;
}

bool MayReuse(bool change, std::chrono::steady_clock::duration idle,
              std::optional<std::chrono::seconds> server_timeout) {
  // An announced 5 s lets a change through below 2.5 s idle and a read below 5 s; an announced 0
  // refuses both.
  if (server_timeout) {
    const std::chrono::steady_clock::duration limit =
        change ? std::chrono::steady_clock::duration(*server_timeout) / 2
               : std::chrono::steady_clock::duration(*server_timeout);
    return idle < limit;
  }
  return idle < (change ? std::chrono::steady_clock::duration(kChangeIdleLimit)
                        : std::chrono::steady_clock::duration(kReadIdleLimit));
}

}  // namespace ksvrsdk
