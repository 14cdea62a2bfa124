// A loopback TCP relay for tests of connection reuse: it forwards each accepted connection to a
// target port, counts the connections, and can close a connection that stayed idle (no byte
// either way) for a given time, as a server with a short keep-alive time-out does. With a
// `close_delay`, the client sees that close only so much later, as across a network, and what it
// sends meanwhile is dropped.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class TCPRelay {
 public:
  // `idle_close`: zero keeps connections open until either side closes them.
  explicit TCPRelay(int target_port,
                    std::chrono::milliseconds idle_close = std::chrono::milliseconds(0),
                    std::chrono::milliseconds close_delay = std::chrono::milliseconds(0));
  ~TCPRelay();
  TCPRelay(const TCPRelay&) = delete;
  TCPRelay& operator=(const TCPRelay&) = delete;

  int port() const { return port_; }
  int Connections() const { return connections_; }

 private:
  void acceptLoop();
  void relay(int client);

  int target_port_;
  std::chrono::milliseconds idle_close_;
  std::chrono::milliseconds close_delay_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> relays_;
};

}  // namespace testsupport
