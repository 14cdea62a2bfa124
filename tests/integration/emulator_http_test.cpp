// The emulator's HTTP layer as a client sees it on the wire: requests written byte by byte
// over one connection, the connection read until the emulator closes it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/emulator.h"

namespace {

// Sends `request` on a new connection and reads until the emulator closes it (at most 10 s).
std::string exchange(int port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A negative descriptor short-circuits the condition, so connect runs on a real socket and close
  // below gets just a descriptor that was opened. The empty string returned after the failure
  // makes the caller's first search fail too.
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ADD_FAILURE() << "cannot connect to the emulator";
    if (fd >= 0) close(fd);
    return "";
  }
  // MSG_NOSIGNAL turns a write to a connection the emulator has already closed into an error
  // return. Without it SIGPIPE would end the whole test program.
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  pollfd entry{fd, POLLIN, 0};
  // The 10000 ms count afresh for each wait. A timeout ends the loop with what has arrived so far,
  // recv returning 0 means the emulator closed, and a negative value is an error.
  while (poll(&entry, 1, 10000) > 0) {
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return answer;
}

struct WireCase {
  const char* name;
  std::string request;
  std::vector<std::string> answers;  // in this order in what comes back
};

class EmulatorHttpTest : public ::testing::Test {
 protected:
  EmulatorHttpTest() : emu_({"--user", "alice:s3cret"}) {}
  testsupport::Emulator emu_;
};

// Cases without "Connection: close" rely on the emulator closing by itself, as it must after the
// 413 and the 400. The refused length, 67108865, is 64 MiB plus one byte, and no body is ever sent
// for it.
TEST_F(EmulatorHttpTest, AnswersWhatTheWireCarries) {
  emu_.Admin("POST", "/__admin/store/rrsets",
             {{"zone", "example.com."},
              {"ownerName", "www.example.com."},
              {"rrtype", "A"},
              {"ttl", 300},
              {"rdata", {"192.0.2.1"}}});
  // %63 is the letter c, so the decoded password is s3cret, the one the fixture gives alice. Left
  // undecoded it would not match and the case would see no token.
  const std::string form = "grant_type=password&username=alice&password=s3%63ret";
  // The reset case empties the store, so the case that removes the record set comes first.
  const std::vector<WireCase> cases = {
      {"the path is percent-decoded",
       "DELETE /__admin/store/rrsets/ex%61mple.com./A/www.example.com. HTTP/1.1\r\nHost: e\r\n"
       "Connection: close\r\n\r\n",
       {"HTTP/1.1 204 No Content\r\n"}},
      {"requests sent back to back are answered in order on one connection",
       "GET /__admin/stats HTTP/1.1\r\nHost: e\r\n\r\n"
       "GET /__admin/config HTTP/1.1\r\nHost: e\r\nConnection: close\r\n\r\n",
       {"HTTP/1.1 200 OK\r\n", "Keep-Alive: timeout=5, max=1000\r\n", "\"token_grants\"",
        "HTTP/1.1 200 OK\r\n", "Connection: close\r\n", "\"page_size\""}},
      {"a client that waits for 100 Continue gets it before the answer",
       "POST /__admin/reset HTTP/1.1\r\nHost: e\r\nExpect: 100-continue\r\nContent-Length: 2\r\n"
       "Connection: close\r\n\r\n{}",
       {"HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 204 No Content\r\n"}},
      {"a body above the limit is refused before it is read",
       "POST /__admin/reset HTTP/1.1\r\nHost: e\r\nContent-Length: 67108865\r\n\r\n",
       {"HTTP/1.1 413 Payload Too Large\r\n", "Connection: close\r\n"}},
      {"what is not HTTP is a bad request", "HELLO\r\n\r\n", {"HTTP/1.1 400 Bad Request\r\n"}},
      {"form fields are percent-decoded",
       "POST //v1/authorization/token HTTP/1.1\r\nHost: e\r\nContent-Type: "
       "application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(form.size()) + "\r\nConnection: close\r\n\r\n" + form,
       {"HTTP/1.1 200 OK\r\n", "\"access_token\""}},
  };
  for (const auto& c : cases) {
    const std::string answer = exchange(emu_.port(), c.request);
    // The search resumes behind the last match, which is what checks the order. In the
    // back-to-back case the second "200 OK" has to come after "token_grants", so one status line
    // cannot satisfy both expectations.
    std::size_t at = 0;
    for (const auto& expected : c.answers) {
      const std::size_t found = answer.find(expected, at);
      ASSERT_NE(found, std::string::npos) << c.name << ": no " << expected << " in\n" << answer;
      at = found + expected.size();
    }
  }
}

}  // namespace
