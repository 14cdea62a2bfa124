/*
 * Binds a TCP socket to port 0 on loopback, so that the system picks a free port, and hands the
 * caller the descriptor, which it must close.
 */
#include "support/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

LoopbackListener ListenOnLoopback(int backlog) {
  LoopbackListener out;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // getsockname comes after bind because it overwrites `address` with the port actually assigned.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (fd >= 0) ::close(fd);
    return out;
  }
  out.fd = fd;
  out.port = ntohs(address.sin_port);
  return out;
}

}  // namespace testsupport
