/*
 * Accepts TCP connections and answers HTTP/1.1 on them, with one detached thread per connection.
 * Serve hands an accepted socket to serveConnection, which reads a request through SocketReader,
 * turns it into a Request, calls the handler and writes the Response with sendAnswer, until
 * keep-alive ends. Listen has to succeed before Serve is called. mu_ guards open_, running_ and
 * stopping_, through which Stop reaches blocked threads and Serve learns that the last one is
 * done. The handler runs on several threads at once, so state it shares needs its own locking.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

namespace emulator {
namespace {

namespace net = boost::asio;
namespace http = boost::beast::http;
using boost::beast::error_code;

// Waits for a request's bytes at most this long once it has begun, and for a client to take
// an answer's bytes.
constexpr int kTransferTimeoutMs = 5000;
constexpr std::size_t kHeaderLimit = 64 * 1024;
// A made body is asked for and sent in parts of at most this size, so it need not be in memory as
// a whole.
constexpr std::size_t kMadeBodyStep = 64 * 1024;

// Waits until `fd` can be read (or written); false on time-out or error.
bool waitFor(int fd, short events, int timeout_ms) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = poll(&entry, 1, timeout_ms);
    // Hang-ups and socket errors count as ready too; the recv or send that follows reports them.
    // After EINTR the wait starts over with the full time-out.
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    if (!waitFor(fd, POLLOUT, kTransferTimeoutMs)) return false;
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE. send
    // may take only part of the data, hence the loop.
    const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool sendAll(int fd, const std::string& text) { return sendAll(fd, text.data(), text.size()); }

// The socket as the synchronous stream Beast's parser reads from, with a time-out per read.
class SocketReader {
 public:
  SocketReader(int fd, int timeout_ms) : fd_(fd), timeout_ms_(timeout_ms) {}

  template <typename Buffers>
  std::size_t read_some(const Buffers& buffers,
                        error_code& ec) {  // NOLINT(readability-identifier-naming)
    // Fills just the first non-empty buffer. A short read is allowed here, as Beast reads again
    // until the message is complete.
    net::mutable_buffer target;
    for (auto it = net::buffer_sequence_begin(buffers); it != net::buffer_sequence_end(buffers);
         ++it) {
      if (it->size() > 0) {
        target = *it;
        break;
      }
    }
    ec = {};
    for (;;) {
      if (!waitFor(fd_, POLLIN, timeout_ms_)) {
        // This code belongs to the system category, so statusForReadError maps it to 0 and a
        // stalled client is dropped without an answer.
        ec = net::error::timed_out;
        return 0;
      }
      const ssize_t got = recv(fd_, target.data(), target.size(), 0);
      if (got > 0) return static_cast<std::size_t>(got);
      if (got == 0) {
        ec = net::error::eof;
        return 0;
      }
      if (errno != EINTR && errno != EAGAIN) {
        ec = error_code(errno, boost::system::system_category());
        return 0;
      }
    }
  }
  // Declared for Beast's check of a synchronous stream; only the form above is called.
  template <typename Buffers>
  std::size_t read_some(const Buffers& buffers);  // NOLINT(readability-identifier-naming)

 private:
  int fd_;
  int timeout_ms_;
};

// In HTTP these answers end with the head; a body sent after one would be taken for the start of
// the next answer on a kept connection.
bool hasNoBody(int status) { return status < 200 || status == 204 || status == 304; }

std::string reasonOf(int status) {
  const auto known = http::int_to_status(static_cast<unsigned>(status));
  if (known == http::status::unknown) return "Unknown";
  return std::string(http::obsolete_reason(known));
}

std::string headOf(const Response& res, std::size_t body_size, bool keep_alive,
                   int keep_alive_timeout_s, std::size_t keep_alive_requests) {
  std::string head = "HTTP/1.1 " + std::to_string(res.status) + " " + reasonOf(res.status) + "\r\n";
  for (const auto& [name, value] : res.headers) head += name + ": " + value + "\r\n";
  // The length goes out before any of the body, so it has to match what sendBody sends. It is
  // written for HEAD as well, although no body follows there.
  if (!hasNoBody(res.status)) head += "Content-Length: " + std::to_string(body_size) + "\r\n";
  if (keep_alive) {
    head +=
        "Connection: Keep-Alive\r\nKeep-Alive: timeout=" + std::to_string(keep_alive_timeout_s) +
        ", max=" + std::to_string(keep_alive_requests) + "\r\n";
  } else {
    head += "Connection: close\r\n";
  }
  return head + "\r\n";
}

bool sendBody(int fd, const Response& res) {
  if (!res.made_body) return sendAll(fd, res.body);
  for (std::size_t offset = 0; offset < res.made_body_size;) {
    // For 150000 bytes the calls ask for 65536 at 0, 65536 at 65536 and 18928 at 131072. The
    // offset moves by what came back, so a shorter part just leads to one more call.
    const std::string part =
        res.made_body(offset, std::min(kMadeBodyStep, res.made_body_size - offset));
    // Content-Length is already out, so an empty part before the end cannot be made good: false
    // makes serveConnection close the connection, and the client sees the body cut short.
    if (part.empty() || !sendAll(fd, part)) return false;
    offset += part.size();
  }
  return true;
}

bool sendAnswer(int fd, const Response& res, bool head_only, bool keep_alive,
                const HttpServer::Settings& settings) {
  const std::size_t body_size = res.made_body ? res.made_body_size : res.body.size();
  if (!sendAll(fd, headOf(res, body_size, keep_alive, settings.keep_alive_timeout_s,
                          settings.keep_alive_requests))) {
    return false;
  }
  return head_only || hasNoBody(res.status) || sendBody(fd, res);
}

// An error status for a request that could not be read, or 0 when the connection just ended
// (closed, timed out, reset).
int statusForReadError(const error_code& ec) {
  if (ec == http::error::body_limit) return 413;
  if (ec == http::error::header_limit) return 431;
  if (ec == http::error::end_of_stream || ec == net::error::eof ||
      ec.category() == boost::system::system_category()) {
    return 0;
  }
  return 400;
}

Request requestOf(http::request_parser<http::string_body>& parser, const std::string& peer) {
  auto& message = parser.get();
  Request req;
  req.method = std::string(message.method_string());
  req.target = std::string(message.target());
  const std::size_t mark = req.target.find('?');
  // The target is cut at '?' before decoding, so "/a%3Fb?x=1" gives the path "/a?b" and the query
  // "x=1". Without a '?', mark is npos and substr takes the whole target.
  req.path = DecodeUrl(std::string_view(req.target).substr(0, mark), false);
  if (mark != std::string::npos) {
    req.params = ParseQuery(std::string_view(req.target).substr(mark + 1));
  }
  for (const auto& field : message) {
    req.headers.emplace(std::string(field.name_string()), std::string(field.value()));
  }
  req.body = std::move(message.body());
  req.remote_addr = peer;
  return req;
}

bool expectsContinue(const http::request_parser<http::string_body>& parser) {
  return boost::beast::iequals(parser.get()[http::field::expect], "100-continue");
}

std::string peerOf(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text,
              sizeof text);
  }
  return text;
}

}  // namespace

HttpServer::HttpServer(Handler handler, Settings settings)
    : handler_(std::move(handler)), settings_(settings) {}

HttpServer::~HttpServer() {
  if (listen_fd_ >= 0) close(listen_fd_);
}

std::optional<int> HttpServer::Listen(const std::string& host, int port, std::string& error) {
  sockaddr_storage address{};
  socklen_t length = 0;
  // inet_pton reads numeric addresses only, so this one name is mapped by hand.
  const std::string numeric = host == "localhost" ? "127.0.0.1" : host;
  auto& v4 = reinterpret_cast<sockaddr_in&>(address);
  auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
  if (inet_pton(AF_INET, numeric.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof v4;
  } else if (inet_pton(AF_INET6, numeric.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof v6;
  } else {
    error = "not an IPv4 or IPv6 address: " + host;
    return std::nullopt;
  }
  const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  // SO_REUSEADDR lets a restarted server bind the port while old connections linger in TIME_WAIT.
  // getsockname writes the bound address back into `address`, which is how the chosen port is
  // learned when `port` is 0.
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      listen(fd, SOMAXCONN) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Read before close, which may change errno.
    error = std::strerror(errno);
    if (fd >= 0) close(fd);
    return std::nullopt;
  }
  listen_fd_ = fd;
  return ntohs(address.ss_family == AF_INET ? v4.sin_port : v6.sin6_port);
}

void HttpServer::Serve() {
  for (;;) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd = accept4(listen_fd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0) {
      // Kept before isStopping, whose locking may change errno.
      const int failure = errno;
      if (isStopping()) break;
      if (failure != EINTR && failure != ECONNABORTED) {
        // Out of descriptors or memory: the next accept may succeed once connections close.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      continue;
    }
    // Stop may have run since accept4 returned. It did not find this socket in open_, so the
    // socket is closed here without being served.
    if (!openConnection(fd)) {
      close(fd);
      break;
    }
    // Head and body leave in separate sends; with Nagle's algorithm on, a small body could wait
    // until the client acknowledges the head.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    try {
      std::thread([this, fd, address = peerOf(peer)] { serveConnection(fd, address); }).detach();
    } catch (const std::system_error&) {
      closeConnection(fd);  // no thread to be had: the client sees the connection close
    }
  }
  // The detached threads use this object and its handler, so returning earlier would let the
  // caller destroy both while they run.
  std::unique_lock lock(mu_);
  all_closed_.wait(lock, [this] { return running_ == 0; });
}

// Setting stopping_ and walking open_ under one lock leaves no gap: a connection is either in
// open_ and shut down here, or openConnection sees the flag and refuses it. The descriptors are
// not closed here, because other threads may still be using them.
void HttpServer::Stop() {
  std::lock_guard lock(mu_);
  stopping_ = true;
  // Shutting the sockets down wakes the threads blocked on them: accept fails, reads see the
  // end of the stream.
  if (listen_fd_ >= 0) shutdown(listen_fd_, SHUT_RDWR);
  for (const int fd : open_) shutdown(fd, SHUT_RDWR);
}

bool HttpServer::isStopping() {
  std::lock_guard lock(mu_);
  return stopping_;
}

bool HttpServer::openConnection(int fd) {
  std::lock_guard lock(mu_);
  if (stopping_) return false;
  open_.insert(fd);
  ++running_;
  return true;
}

void HttpServer::closeConnection(int fd) {
  {
    std::lock_guard lock(mu_);
    open_.erase(fd);
  }
  // Taken out of `open_` first, so that Stop never shuts down a descriptor number reused after
  // this close.
  shutdown(fd, SHUT_RDWR);
  close(fd);
  // Notified with mu_ held, so Serve cannot return, and the server be destroyed, before notify_all
  // is done.
  std::lock_guard lock(mu_);
  --running_;
  all_closed_.notify_all();
}

void HttpServer::serveConnection(int fd, const std::string& peer) {
  // Kept across the requests of a connection, since one read may also take in the first bytes of
  // the next request.
  boost::beast::flat_buffer buffer;
  SocketReader reader(fd, kTransferTimeoutMs);
  for (std::size_t served = 0; served < settings_.keep_alive_requests; ++served) {
    // Bytes of a next request that are already in the buffer would not wake poll, so the idle wait
    // applies only when the buffer is empty.
    if (buffer.size() == 0 && !waitFor(fd, POLLIN, settings_.keep_alive_timeout_s * 1000)) break;
    http::request_parser<http::string_body> parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(settings_.max_body);
    error_code ec;
    // The head is read apart from the body because a client that sends "Expect: 100-continue" may
    // hold the body back until it gets the interim answer. http::read then goes on with the same
    // parser.
    http::read_header(reader, buffer, parser, ec);
    if (!ec && expectsContinue(parser) && !sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n")) break;
    if (!ec) http::read(reader, buffer, parser, ec);
    if (ec) {
      Response refusal;
      refusal.status = statusForReadError(ec);
      if (refusal.status != 0) sendAnswer(fd, refusal, false, false, settings_);
      break;
    }
    const Request req = requestOf(parser, peer);
    Response res;
    try {
      handler_(req, res);
    } catch (const std::exception& e) {
      // Starts afresh, so that nothing the handler had set before it threw goes out with the 500.
      res = Response();
      res.status = 500;
      res.SetContent(std::string("internal error: ") + e.what(), "text/plain");
    }
    if (res.drop_connection) break;
    // Settled before the head is written, because the head announces it. With keep_alive_requests
    // at 1000, the request with served = 999 is answered with "Connection: close".
    const bool keep_alive =
        parser.keep_alive() && served + 1 < settings_.keep_alive_requests && !isStopping();
    if (!sendAnswer(fd, res, req.method == "HEAD", keep_alive, settings_) || !keep_alive) break;
  }
  closeConnection(fd);
}

}  // namespace emulator
