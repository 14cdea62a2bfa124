#include "drop_connection.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace emulator {
namespace {

bool addressOf(const sockaddr_storage& address, std::string& host, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  } else {
    return false;
  }
  host = text;
  return true;
}

struct Endpoints {
  std::string peer_host;
  int peer_port = 0;
  int local_port = 0;
};

// The two ends of a connected socket; nullopt for anything else.
std::optional<Endpoints> endpointsOf(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  sockaddr_storage peer{};
  sockaddr_storage local{};
  socklen_t peer_length = sizeof peer;
  socklen_t local_length = sizeof local;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0) return std::nullopt;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length) != 0) {
    return std::nullopt;
  }
  Endpoints ends;
  std::string local_host;
  if (!addressOf(peer, ends.peer_host, ends.peer_port) ||
      !addressOf(local, local_host, ends.local_port)) {
    return std::nullopt;
  }
  return ends;
}

// Shuts down the open sockets for which `pick` is true; stops after the first when `once`.
template <typename Pick>
bool shutdownSockets(Pick pick, bool once) {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == dirfd(dir)) continue;
    auto ends = endpointsOf(static_cast<int>(fd));
    if (!ends || !pick(*ends)) continue;
    shutdown(static_cast<int>(fd), SHUT_RDWR);
    found = true;
    if (once) break;
  }
  closedir(dir);
  return found;
}

}  // namespace

bool DropConnection(const httplib::Request& req) {
  return shutdownSockets(
      [&req](const Endpoints& ends) {
        return ends.peer_port == req.remote_port && ends.peer_host == req.remote_addr &&
               ends.local_port == req.local_port;
      },
      true);
}

void DropAllConnections(int local_port) {
  shutdownSockets([local_port](const Endpoints& ends) { return ends.local_port == local_port; },
                  false);
}

}  // namespace emulator
