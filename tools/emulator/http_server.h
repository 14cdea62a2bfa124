// A small HTTP/1.1 server for the emulator: a thread per connection, keep-alive, every request
// to one handler. Requests are parsed by Boost.Beast; sockets are plain POSIX, so that the
// emulator links statically and needs no name service (it listens on numeric addresses).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "http_message.h"

namespace emulator {

class HttpServer {
 public:
  using Handler = std::function<void(const Request&, Response&)>;

  struct Settings {
    int keep_alive_timeout_s = 5;            // an idle connection is closed after this
    std::size_t keep_alive_requests = 1000;  // requests served on one connection at most
    std::size_t max_body = 64 * 1024 * 1024;
  };

  HttpServer(Handler handler, Settings settings);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on `host` (an IPv4 or IPv6 address, or "localhost") and `port` (0: a free one).
  // Returns the port, or nullopt with `error` filled in.
  std::optional<int> Listen(const std::string& host, int port, std::string& error);
  // Accepts and serves connections until Stop; returns once every connection is closed.
  void Serve();
  // Closes the listening socket and every connection; any thread, also before Serve.
  void Stop();

 private:
  void serveConnection(int fd, const std::string& peer);
  bool isStopping();
  bool openConnection(int fd);
  void closeConnection(int fd);

  Handler handler_;
  Settings settings_;
  int listen_fd_ = -1;

  std::mutex mu_;
  std::condition_variable all_closed_;
  std::set<int> open_;       // connections Stop shuts down
  std::size_t running_ = 0;  // connection threads not yet finished
  bool stopping_ = false;
};

}  // namespace emulator
