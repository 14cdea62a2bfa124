// kestovar-emulator: the Kestovar REST API in memory, for tests and offline trials.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <httplib.h>

#include "drop_connection.h"
#include "options.h"
#include "router.h"
#include "state.h"

namespace {

int bindServer(httplib::Server& server, const emulator::Options& options) {
  if (options.port == 0) return server.bind_to_any_port(options.host);
  return server.bind_to_port(options.host, options.port) ? options.port : -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = emulator::ParseOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "kestovar-emulator: %s\n", error.c_str());
    return 2;
  }

  // SIGTERM and SIGINT are taken by a waiting thread rather than an asynchronous handler; the
  // mask is set before any thread starts so that every thread inherits it.
  std::signal(SIGPIPE, SIG_IGN);
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  emulator::State state(*options);
  httplib::Server server;
  emulator::InstallRoutes(server, state);
  const int port = bindServer(server, *options);
  if (port <= 0) {
    std::fprintf(stderr, "kestovar-emulator: cannot listen on %s:%d\n", options->host.c_str(),
                 options->port);
    return 1;
  }
  std::printf("%d\n", port);
  std::fflush(stdout);
  std::fprintf(stderr, "[emulator] listening on %s:%d\n", options->host.c_str(), port);

  std::atomic<bool> listening_done{false};
  std::thread stopper([&] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    {
      std::lock_guard lock(state.mu);
      state.stopping = true;
    }
    state.stopping_changed.notify_all();
    // stop() has no effect before listening began, so it is repeated until listen returns.
    while (!listening_done) {
      server.stop();
      emulator::DropAllConnections(port);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const bool listened = server.listen_after_bind();
  listening_done = true;
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  std::fprintf(stderr, "[emulator] stopped\n");
  return listened ? 0 : 1;
}
