/*
 * Accepts connections on a loopback port and copies bytes between each client and the target port.
 * One thread runs acceptLoop and starts a further thread in relay for each client, which ends when
 * either side closes, the idle limit passes or stopping_ is set. The loops poll in short slices so
 * that they notice stopping_ without being woken.
 */
#include "support/tcp_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/loopback_listener.h"

namespace testsupport {
namespace {

constexpr int kPollSliceMs = 20;

int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Moves what `from` has to `to`; false once `from` is closed or either side fails.
bool forward(int from, int to) {
  char bytes[16384];
  const ssize_t n = ::read(from, bytes, sizeof bytes);
  if (n <= 0) return false;
  // write may take only part of the bytes, so the rest is offered again until all `n` are through.
  for (ssize_t sent = 0; sent < n;) {
    const ssize_t w = ::write(to, bytes + sent, static_cast<size_t>(n - sent));
    if (w <= 0) return false;
    sent += w;
  }
  return true;
}

// Reads and drops what `client` sends for `delay`.
void dropFor(int client, std::chrono::milliseconds delay) {
  const auto until = std::chrono::steady_clock::now() + delay;
  char bytes[16384];
  while (std::chrono::steady_clock::now() < until) {
    pollfd watched{client, POLLIN, 0};
    if (::poll(&watched, 1, kPollSliceMs) > 0 && ::read(client, bytes, sizeof bytes) <= 0) return;
  }
}

}  // namespace

TCPRelay::TCPRelay(int target_port, std::chrono::milliseconds idle_close,
                   std::chrono::milliseconds close_delay)
    : target_port_(target_port), idle_close_(idle_close), close_delay_(close_delay) {
  const LoopbackListener listener = ListenOnLoopback();
  // On failure port_ stays 0 and no thread is started, which the joinable check in the destructor
  // allows for.
  if (listener.fd < 0) return;
  listener_ = listener.fd;
  port_ = listener.port;
  acceptor_ = std::thread([this] { acceptLoop(); });
}

TCPRelay::~TCPRelay() {
  stopping_ = true;
  // The acceptor is joined first, since only it adds to relays_; after that the list is final.
  // Relay threads never take mutex_, so joining them under the lock cannot deadlock.
  if (acceptor_.joinable()) acceptor_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& t : relays_) t.join();
  if (listener_ >= 0) ::close(listener_);
}

void TCPRelay::acceptLoop() {
  while (!stopping_) {
    pollfd watched{listener_, POLLIN, 0};
    if (::poll(&watched, 1, kPollSliceMs) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    // Counted on accept, so a client whose connection to the target then fails is included.
    ++connections_;
    std::lock_guard<std::mutex> lock(mutex_);
    relays_.emplace_back([this, client] { relay(client); });
  }
}

void TCPRelay::relay(int client) {
  const int server = connectTo(target_port_);
  auto last_moved = std::chrono::steady_clock::now();
  while (server >= 0 && !stopping_) {
    pollfd watched[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    const int ready = ::poll(watched, 2, kPollSliceMs);
    if (ready < 0) break;
    if (ready == 0) {
      // Idleness is checked only when a poll slice passes without events. With a limit of 100 ms
      // and slices of 20 ms, the close comes roughly 100 to 120 ms after the last bytes.
      if (idle_close_.count() > 0 && std::chrono::steady_clock::now() - last_moved > idle_close_) {
        dropFor(client, close_delay_);
        break;
      }
      continue;
    }
    // Any event leads to a read, including a hang-up or an error, which then shows as a failed
    // forward. The end of one direction closes both.
    if ((watched[0].revents != 0 && !forward(client, server)) ||
        (watched[1].revents != 0 && !forward(server, client))) {
      break;
    }
    last_moved = std::chrono::steady_clock::now();
  }
  if (server >= 0) ::close(server);
  ::close(client);
}

}  // namespace testsupport
