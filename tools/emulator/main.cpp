// kestovar-emulator: the Kestovar REST API in memory, for tests and offline trials.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "http_server.h"
#include "options.h"
#include "router.h"
#include "state.h"
#include "store_file.h"

namespace {

// What a user needs to point the provider at this emulator.
void announce(const emulator::Options& options, int port) {
  // A wildcard address is good for listening but not as a destination, so the URL names the
  // loopback address of the same family.
  const std::string host = options.host == "0.0.0.0" ? "127.0.0.1"
                           : options.host == "::"    ? "::1"
                                                     : options.host;
  const bool v6 = host.find(':') != std::string::npos;
  const std::string base_url =
      "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
  std::string users;
  // Names only: the passwords stay out of the log.
  for (const auto& [name, password] : options.users) users += (users.empty() ? "" : ", ") + name;
  std::fprintf(stderr,
               "[emulator] kestovar-emulator %s listening on %s port %d; base URL %s (set "
               "KESTOVAR_BASEURL to it); users: %s; store: %s\n",
               KESTOVAR_VERSION, options.host.c_str(), port, base_url.c_str(),
               users.empty() ? "none" : users.c_str(),
               options.store_file.empty() ? "in memory only" : options.store_file.c_str());
  if (users.empty()) {
    std::fprintf(stderr,
                 "[emulator] no account: every sign-in fails. Give --user NAME:PASSWORD, or set "
                 "KESTOVAR_USERNAME and KESTOVAR_PASSWORD\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = emulator::ParseOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "kestovar-emulator: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(emulator::Usage(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("kestovar-emulator %s\n", KESTOVAR_VERSION);
    return 0;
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
  // Loaded before the server listens, so no request can see the state without the stored data.
  if (!options->store_file.empty() && !emulator::LoadStoreFile(options->store_file, state, error)) {
    std::fprintf(stderr, "kestovar-emulator: %s\n", error.c_str());
    return 1;
  }
  emulator::HttpServer::Settings settings;
  // ParseOptions caps a given value at 86400, which fits an int even after serveConnection turns
  // it into milliseconds.
  settings.keep_alive_timeout_s = static_cast<int>(options->keep_alive_timeout);
  emulator::HttpServer server(emulator::RequestHandler(state), settings);
  const auto port = server.Listen(options->host, options->port, error);
  if (!port) {
    std::fprintf(stderr, "kestovar-emulator: cannot listen on %s:%d: %s\n", options->host.c_str(),
                 options->port, error.c_str());
    return 1;
  }
  // A program that started this one can wait for this line: the socket is already listening, so a
  // connection made now queues until Serve accepts it. The flush matters because stdout to a pipe
  // is buffered.
  std::printf("%d\n", *port);
  std::fflush(stdout);
  announce(*options, *port);

  std::thread stopper([&] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    {
      // Set under the mutex so that a thread checking the flag before it waits cannot miss the
      // change. Shutting sockets down does not wake a handler blocked on a condition variable, and
      // Serve waits for every connection, so the notification is needed besides Stop.
      std::lock_guard lock(state.mu);
      state.stopping = true;
    }
    state.stopping_changed.notify_all();
    server.Stop();
  });
  if (options->stop_with_stdin) {
    // Detached: it may still be reading when the process ends after another stop.
    std::thread([] {
      char buffer[256];
      while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
      }
      // End of input or a read error takes the same way out as a signal from outside: SIGTERM is
      // blocked in every thread and sigwait in the stopper picks it up.
      kill(getpid(), SIGTERM);
    }).detach();
  }
  server.Serve();
  // Serve returns only once stopping has begun, which is the stopper's doing, so this join ends.
  // It also keeps the locals the stopper refers to alive until it is done.
  stopper.join();
  std::fprintf(stderr, "[emulator] stopped\n");
  return 0;
}
