// A listening TCP socket on 127.0.0.1 with a port of the system's choice, for the tests' own
// servers.
#pragma once

namespace testsupport {

struct LoopbackListener {
  int fd = -1;  // -1 when the socket could not be set up
  int port = 0;
};

LoopbackListener ListenOnLoopback(int backlog = 64);

}  // namespace testsupport
