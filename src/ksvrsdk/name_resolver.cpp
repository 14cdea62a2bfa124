/*
 * Turns a host name into address texts by running one c-ares lookup and blocking the caller until
 * it ends. ResolveHost returns a numeric address at once; otherwise it opens a channel, starts the
 * lookup and lets await drive the sockets, while onAnswer, called by c-ares, fills the Lookup on
 * ResolveHost's stack. The channel has to be destroyed before that Lookup goes away, because
 * destroying it can still call onAnswer.
 */
#include "ksvrsdk/name_resolver.h"

#include <ares.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <mutex>

#include <fmt/format.h>

namespace ksvrsdk {
namespace {

// The longest wait between two looks at `stop`.
constexpr int kPollMillis = 100;

// `done` is set on failure too, so `status` has to be read before an empty `addresses` means
// anything.
struct Lookup {
  bool done = false;
  int status = ARES_SUCCESS;
  std::vector<std::string> addresses;
};

void onAnswer(void* arg, int status, int, ares_addrinfo* result) {
  auto* lookup = static_cast<Lookup*>(arg);
  lookup->done = true;
  lookup->status = status;
  if (result == nullptr) return;
  for (const ares_addrinfo_node* node = result->nodes; node != nullptr; node = node->ai_next) {
    char text[INET6_ADDRSTRLEN] = {0};
    // The hints ask for both families, and the address bytes sit at different offsets in the two
    // socket structures.
    const void* address =
        node->ai_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(node->ai_addr)->sin_addr)
            : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(node->ai_addr)->sin6_addr);
    if (inet_ntop(node->ai_family, address, text, sizeof text) != nullptr) {
      lookup->addresses.emplace_back(text);
    }
  }
  // The callback owns the result; the texts were copied out above, so nothing points into it any
  // more.
  ares_freeaddrinfo(result);
}

bool isAddress(const std::string& host) {
  std::array<unsigned char, 16> bytes{};
  return inet_pton(AF_INET, host.c_str(), bytes.data()) == 1 ||
         inet_pton(AF_INET6, host.c_str(), bytes.data()) == 1;
}

// "localhost" and names below it are the loopback interface whether or not /etc/hosts says
// so, as the host's own resolver treats them.
bool isLocalhost(std::string host) {
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  // A final dot only marks the name as complete: "Db.LOCALHOST." becomes "db.localhost" and
  // matches by its last 10 characters, while ".localhost" alone is exactly 10 long and does not.
  if (!host.empty() && host.back() == '.') host.pop_back();
  return host == "localhost" ||
         (host.size() > 10 && host.compare(host.size() - 10, 10, ".localhost") == 0);
}

// Waits on the channel's sockets until the lookup ends; false when `stop` or the deadline
// came first.
bool await(ares_channel channel, const Lookup& lookup,
           std::chrono::steady_clock::time_point deadline, const std::atomic<bool>& stop) {
  while (!lookup.done) {
    if (stop) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    std::array<ares_socket_t, ARES_GETSOCK_MAXNUM> sockets{};
    // Asked again in every round, since c-ares may open or close sockets while it processes the
    // previous events.
    const int mask = ares_getsock(channel, sockets.data(), ARES_GETSOCK_MAXNUM);
    std::vector<pollfd> fds;
    for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
      short events = 0;
      if (ARES_GETSOCK_READABLE(mask, i)) events |= POLLIN;
      if (ARES_GETSOCK_WRITABLE(mask, i)) events |= POLLOUT;
      if (events != 0) fds.push_back({sockets[static_cast<size_t>(i)], events, 0});
    }
    timeval max_wait{0, kPollMillis * 1000};
    timeval wait{};
    ares_timeout(channel, &max_wait, &wait);
    // The shortest limit wins: with 40 ms left and 100 ms allowed by c-ares, poll waits 40. The
    // floor of 1 ms keeps a wait rounded down to zero from spinning.
    const long wait_ms = std::min<long>(left.count(), wait.tv_sec * 1000 + wait.tv_usec / 1000);
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max(wait_ms, 1L)));
    if (ready <= 0) {
      ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);  // time-outs of the queries
      continue;
    }
    for (const pollfd& fd : fds) {
      // Errors and hang-ups are passed as readable, so that c-ares meets them when it reads; a
      // socket without events passes ARES_SOCKET_BAD twice.
      ares_process_fd(channel,
                      (fd.revents & (POLLIN | POLLERR | POLLHUP)) ? fd.fd : ARES_SOCKET_BAD,
                      (fd.revents & POLLOUT) ? fd.fd : ARES_SOCKET_BAD);
    }
  }
  return true;
}

}  // namespace

base::Result<std::vector<std::string>> ResolveHost(const std::string& host,
                                                   std::chrono::steady_clock::time_point deadline,
                                                   const std::atomic<bool>& stop) {
  if (isAddress(host)) return std::vector<std::string>{host};
  static std::once_flag once;
  // The library's global setup must not run in two threads at once.
  std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
  // A channel per lookup reads the system's configuration afresh, as the host's resolver does.
  ares_channel channel = nullptr;
  if (const int rc = ares_init(&channel); rc != ARES_SUCCESS) {
    return base::Error(fmt::format("lookup {}: {}", host, ares_strerror(rc)));
  }
  Lookup lookup;
  ares_addrinfo_hints hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  ares_getaddrinfo(channel, host.c_str(), nullptr, &hints, onAnswer, &lookup);
  const bool ended = await(channel, lookup, deadline, stop);
  ares_destroy(channel);  // ends a lookup still running; its callback runs with ARES_EDESTRUCTION
  if (!ended) {
    return base::Error(
        fmt::format("lookup {}: {}", host, stop ? "the client was stopped" : "i/o timeout"));
  }
  if (lookup.status == ARES_SUCCESS && !lookup.addresses.empty()) return lookup.addresses;
  // Comes after the lookup, so addresses found for the name win over these two. Any failed status
  // ends here for such a name, but a stop or a passed deadline has already returned its error.
  if (isLocalhost(host)) return std::vector<std::string>{"127.0.0.1", "::1"};
  // ARES_SUCCESS can only get here with an empty address list, which counts as an unknown name.
  if (lookup.status == ARES_ENOTFOUND || lookup.status == ARES_ENODATA ||
      lookup.status == ARES_SUCCESS) {
    return base::Error(fmt::format("lookup {}: no such host", host));
  }
  return base::Error(fmt::format("lookup {}: {}", host, ares_strerror(lookup.status)));
}

}  // namespace ksvrsdk
