/*
 * Finds a request's own socket by walking the process's open descriptors in /proc/self/fd and
 * shuts it down. DropConnection tests descriptors with isConnectionOf, which compares the
 * addresses that addressOf turns into text.
 */
#include "drop_connection.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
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
    // Other families, such as Unix sockets, have no IP address and port to compare, so they never
    // match.
    return false;
  }
  host = text;
  return true;
}

bool isConnectionOf(int fd, const httplib::Request& req) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
  sockaddr_storage peer{};
  sockaddr_storage local{};
  socklen_t peer_length = sizeof peer;
  socklen_t local_length = sizeof local;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0) return false;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length) != 0) return false;
  std::string peer_host;
  std::string local_host;
  int peer_port = 0;
  int local_port = 0;
  if (!addressOf(peer, peer_host, peer_port) || !addressOf(local, local_host, local_port)) {
    return false;
  }
  // Hosts are compared as text, so inet_ntop's spelling has to agree with remote_addr.
  return peer_port == req.remote_port && peer_host == req.remote_addr &&
         local_port == req.local_port;
}

}  // namespace

bool DropConnection(const httplib::Request& req) {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return false;
  bool dropped = false;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    // Skips "." and "..", which are not numbers, and the descriptor that opendir opened for this
    // walk.
    if (end == entry->d_name || *end != '\0' || fd == dirfd(dir)) continue;
    if (isConnectionOf(static_cast<int>(fd), req)) {
      // shutdown ends the traffic but leaves the descriptor open; closing it here would free its
      // number for reuse while httplib still holds it.
      shutdown(static_cast<int>(fd), SHUT_RDWR);
      dropped = true;
      break;
    }
  }
  closedir(dir);
  return dropped;
}

}  // namespace emulator
