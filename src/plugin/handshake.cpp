/*
 * Checks the environment for the host's cookie, settles the protocol version, and prepares the
 * Unix socket and the line that announces it. NewUnixSocketPath returns a path with no file left
 * at it, which ListenOnUnixSocket can then bind and HandshakeLine prints. The functions share no
 * state of their own.
 */
#include "plugin/handshake.h"

#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace plugin {

namespace {

// A variable that is set but empty counts as unset and gives the fallback.
std::string envOr(const char* name, std::string fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::string(v) : fallback;
}

// Items that are not wholly a decimal number are dropped: "6,x,5" gives {6, 5}, and an empty list
// gives nothing.
std::vector<int> parseVersions(std::string_view offered) {
  std::vector<int> out;
  size_t start = 0;
  while (start <= offered.size()) {
    size_t end = offered.find(',', start);
    if (end == std::string_view::npos) end = offered.size();
    std::string item(offered.substr(start, end - start));
    char* stop = nullptr;
    long v = std::strtol(item.c_str(), &stop, 10);
    if (!item.empty() && stop != nullptr && *stop == '\0') out.push_back(static_cast<int>(v));
    start = end + 1;
  }
  return out;
}

}  // namespace

bool HasMagicCookie() {
  const char* v = std::getenv(std::string(kMagicCookieKey).c_str());
  return v != nullptr && kMagicCookieValue == v;
}

int NegotiateProtocolVersion(std::string_view offered, const std::vector<int>& supported) {
  // min_element on an empty list would return the end iterator, which must not be dereferenced
  // below.
  if (supported.empty()) return 0;
  std::vector<int> host = parseVersions(offered);
  // -1 means no match so far. With {5, 6} supported, "6,5" gives 6 and "4" gives the fallback 5.
  int best = -1;
  for (int v : supported) {
    if (std::find(host.begin(), host.end(), v) != host.end()) best = std::max(best, v);
  }
  return best >= 0 ? best : *std::min_element(supported.begin(), supported.end());
}

base::Result<std::string> NewUnixSocketPath() {
  std::string dir = envOr("PLUGIN_UNIX_SOCKET_DIR", envOr("TMPDIR", "/tmp"));
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::string path = dir + "/pluginXXXXXX";
  // sun_path must also hold the terminating zero: with Linux's 108 bytes, the longest path is 107.
  if (path.size() >= sizeof(sockaddr_un::sun_path)) {
    return base::Error(fmt::format("socket path {} is too long", path));
  }
  // mkstemp reserves a unique name; the file is removed so the listener can take its place.
  int fd = mkstemp(path.data());
  if (fd < 0) {
    return base::Error(
        fmt::format("cannot create a socket path in {}: {}", dir, std::strerror(errno)));
  }
  close(fd);
  unlink(path.c_str());
  return path;
}

int ListenOnUnixSocket(const std::string& path) {
  sockaddr_un addr{};
  if (path.size() >= sizeof(addr.sun_path)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(fd, SOMAXCONN) != 0) {
    // close may overwrite errno, so the cause of the failed bind or listen is kept for the caller.
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

std::string HandshakeLine(int protocol_version, const std::string& socket_path,
                          const std::string& cert_base64) {
  std::string line = fmt::format("1|{}|unix|{}|grpc", protocol_version, socket_path);
  if (!cert_base64.empty()) line += "|" + cert_base64;
  return line + "\n";
}

}  // namespace plugin
