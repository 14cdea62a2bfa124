// The start-up contract with the host: the magic cookie, the protocol version choice, the
// listener address and the one line that tells the host where and how to connect.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace plugin {

inline constexpr std::string_view kMagicCookieKey = "TF_PLUGIN_MAGIC_COOKIE";
inline constexpr std::string_view kMagicCookieValue =
    "d602bf8f470bc67ca7faa0386276bbdd4330efaf76d1a219cb4d6991ca9872b2";
// What a plug-in tells a user who runs it by hand.
inline constexpr std::string_view kNotAPluginHostMessage =
    "This binary is a plugin. These are not meant to be executed directly.\n"
    "Please execute the program that consumes these plugins, which will\n"
    "load any plugins automatically\n";

// True when the environment carries the host's cookie.
bool HasMagicCookie();

// The highest of `supported` that `offered` (the host's comma list, e.g. "6,5") names; the
// lowest supported version when none matches, so the host can report the mismatch itself.
int NegotiateProtocolVersion(std::string_view offered, const std::vector<int>& supported);

// A fresh, unused socket path "<dir>/pluginXXXXXX": dir is PLUGIN_UNIX_SOCKET_DIR when set,
// else TMPDIR, else /tmp.
base::Result<std::string> NewUnixSocketPath();

// A listening Unix socket at `path` (close-on-exec); -1, with errno set, when it cannot listen.
int ListenOnUnixSocket(const std::string& path);

// "1|<version>|unix|<path>|grpc|<cert>" with a line feed; the certificate field is left out
// when `cert_base64` is empty (plaintext).
std::string HandshakeLine(int protocol_version, const std::string& socket_path,
                          const std::string& cert_base64);

}  // namespace plugin
