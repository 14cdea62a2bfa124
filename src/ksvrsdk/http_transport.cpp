// The transport: HTTP/1.1 with Boost.Beast over Boost.Asio sockets, TLS with OpenSSL. Each
// connection owns its I/O context, and a request runs that context on the calling thread one
// step at a time, so that time limits, stalls and Interrupt end it between steps (closing the
// socket ends the step in progress). Idle connections are kept per origin for the next request
// on any thread, and new TLS connections resume the sessions of earlier ones (tls_sessions.h).
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <openssl/x509v3.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "ksvrsdk/budgeted_body.h"
#include "ksvrsdk/http.h"
#include "ksvrsdk/idle_policy.h"
#include "ksvrsdk/name_resolver.h"
#include "ksvrsdk/proxy_settings.h"
#include "ksvrsdk/request_error.h"
#include "ksvrsdk/tls_sessions.h"
#include "ksvrsdk/trust_store.h"

namespace ksvrsdk {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

// The longest run of one step between two looks at the limits and the interrupt flag.
constexpr auto kStepSlice = std::chrono::milliseconds(200);
// The longest header block of an answer.
constexpr uint32_t kMaxHeaderBytes = 64 * 1024;
// Idle connections kept for reuse, over all origins.
constexpr size_t kMaxIdle = 16;

// The parts of a request URL that the connection and the request line need.
struct Target {
  std::string scheme;     // "http" or "https"
  std::string host;       // without brackets
  std::string port;       // the default one when the URL has none
  std::string authority;  // as in the URL, without user information: the Host header
  std::string path;       // path and query exactly as in the URL
};

base::Result<Target> splitURL(const std::string& url) {
  Target t;
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return base::Error("unsupported URL: no scheme");
  for (size_t i = 0; i < scheme_end; ++i) {
    t.scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(url[i]))));
  }
  if (t.scheme != "http" && t.scheme != "https") {
    return base::Error(fmt::format("unsupported protocol scheme \"{}\"", t.scheme));
  }
  const size_t start = scheme_end + 3;
  size_t end = start;
  while (end < url.size() && url[end] != '/' && url[end] != '?' && url[end] != '#') ++end;
  std::string_view authority = std::string_view(url).substr(start, end - start);
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  t.authority = std::string(authority);
  std::string_view host = authority;
  std::string_view port;
  if (const size_t colon = host.rfind(':');
      colon != std::string_view::npos && host.find(']', colon) == std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host.empty()) return base::Error("no host in request URL");
  t.host = std::string(host);
  t.port = port.empty() ? (t.scheme == "https" ? "443" : "80") : std::string(port);
  std::string_view rest = std::string_view(url).substr(end);
  rest = rest.substr(0, rest.find('#'));
  if (rest.empty() || rest.front() != '/') t.path = "/";
  t.path += rest;
  return t;
}

std::string hostPort(const std::string& host, const std::string& port) {
  const bool bracketed = host.find(':') != std::string::npos;
  std::string out;
  out.reserve(host.size() + port.size() + 3);
  if (bracketed) out += '[';
  out += host;
  if (bracketed) out += ']';
  out += ':';
  out += port;
  return out;
}

// One connection: its I/O context, the socket and, for https, the TLS stream over it.
struct Connection {
  asio::io_context context{1};
  Tcp::socket socket{context};
  std::unique_ptr<asio::ssl::stream<Tcp::socket&>> tls;
  beast::flat_buffer buffer;  // answer bytes read beyond the last message
  std::string key;            // the origin and proxy it is connected for
  bool reused = false;
  Clock::time_point last_moved = Clock::now();
  Clock::time_point idle_since{};
  // How long it had been idle when this request took it.
  Clock::duration idle_before_use{};
  // What the server's last answer announced in "Keep-Alive: timeout=N".
  std::optional<std::chrono::seconds> server_keep_alive;
  // The bytes the request wrote so far.
  size_t written = 0;
};

// True while an idle connection shows no sign of its server closing it: nothing to read (a
// close, or bytes no request asked for), no TLS record buffered, no bytes left over.
bool quiet(Connection& conn) {
  if (conn.buffer.size() > 0) return false;
  if (conn.tls && SSL_pending(conn.tls->native_handle()) > 0) return false;
  pollfd watched{conn.socket.native_handle(), POLLIN, 0};
  return ::poll(&watched, 1, 0) == 0;
}

// How a step ended.
enum class Ending { kDone, kInterrupted, kStalled, kTimedOut };

// The outcome of one asynchronous step on a connection.
struct Step {
  Ending ending = Ending::kDone;
  error_code error;
  size_t bytes = 0;  // moved by the step

  bool ok() const { return ending == Ending::kDone && !error; }
};

// How far an exchange on a connection got.
struct Progress {
  bool sent = false;          // some byte of the request went out
  bool answer_began = false;  // some byte of an answer came
  bool keep_alive = false;    // the connection can carry the next request
};

class HTTPTransport : public Transport {
 public:
  explicit HTTPTransport(TransportOptions options)
      : options_(options), proxies_(ProxySettings::FromEnvironment()) {
    if (!options_.answer_budget) options_.answer_budget = DefaultAnswerBudget();
    // Neither limit can outlast the whole request: a connect limit of 30 s under a request limit
    // of 10 s becomes 10 s.
    options_.connect_timeout = std::min(options_.connect_timeout, options_.request_timeout);
    options_.stall_timeout = std::min(options_.stall_timeout, options_.request_timeout);
  }

  base::Result<ResponsePtr> RoundTrip(const HTTPRequest& request) override {
    if (interrupted_) {
      return ClassifiedError("request not sent: the client was stopped", Delivery::kNotSent);
    }
    auto target = splitURL(request.url);
    if (!target.ok()) return ClassifiedError(target.error().message(), Delivery::kNotSent);
    auto proxy = proxies_.For(target->scheme, target->host, target->port);
    if (!proxy.ok()) return ClassifiedError(proxy.error().message(), Delivery::kNotSent);
    const Clock::time_point deadline =
        std::min(Clock::now() + options_.request_timeout, request.deadline);
    // Any request may take an idle connection that is still quiet, a change only one idle well
    // below the server's keep-alive time-out (idle_policy.h). When it turns out closed before
    // any answer byte came, the error says so and the retry stage sends the request again if it
    // is a read or not one byte of it was written.
    const bool idempotent = request.method == "GET" || request.method == "HEAD";
    std::unique_ptr<Connection> conn = takeIdle(keyOf(*target, *proxy), !idempotent);
    if (!conn) {
      auto opened = open(*target, *proxy, deadline);
      if (!opened.ok()) return opened.error();
      conn = std::move(opened).value();
    }
    Progress progress;
    auto response = exchange(*conn, request, *target, proxy->has_value(), deadline, &progress);
    if (response.ok()) {
      finish(std::move(conn), progress.keep_alive);
      return response;
    }
    forget(*conn);
    if (conn->reused && !progress.answer_began && !interrupted_ &&
        HintOf(response.error()) == FailureHint::kNone) {
      learnIdleLimit(conn->key, conn->idle_before_use);
      return ClassifiedError(response.error().message(), DeliveryOf(response.error()),
                             FailureHint::kReusedConnectionClosed);
    }
    return response.error();
  }

  void Interrupt() override {
    // The flag goes up before the contexts are stopped, so that a thread woken by the stop finds
    // it set. The lock keeps the connections in busy_ from being destroyed meanwhile, because
    // their owners need it to take them out.
    interrupted_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    for (Connection* conn : busy_) conn->context.stop();
  }

 private:
  static std::string keyOf(const Target& t, const std::optional<Proxy>& proxy) {
    std::string key = t.scheme;
    key += "://";
    key += hostPort(t.host, t.port);
    if (proxy) key += " via " + hostPort(proxy->host, proxy->port) + " " + proxy->authorization;
    return key;
  }

  // The most recently used idle connection for `key` that may carry the request; the ones found
  // unfit on the way are closed.
  std::unique_ptr<Connection> takeIdle(const std::string& key, bool change) {
    std::vector<std::unique_ptr<Connection>> unfit;
    std::lock_guard<std::mutex> lock(mutex_);
    const Clock::time_point now = Clock::now();
    for (auto it = idle_.end(); it != idle_.begin();) {
      --it;
      if ((*it)->key != key) continue;
      std::unique_ptr<Connection> conn = std::move(*it);
      it = idle_.erase(it);
      const Clock::duration idle = now - conn->idle_since;
      if (!MayReuse(change, idle, conn->server_keep_alive) || idle >= idleLimitOf(key, change) ||
          !quiet(*conn)) {
        unfit.push_back(std::move(conn));
        continue;
      }
      conn->reused = true;
      conn->idle_before_use = idle;
      busy_.insert(conn.get());
      return conn;
    }
    return nullptr;
  }

  // Idle times below which connections to one origin may still be reused.
  struct IdleLimits {
    Clock::duration reads = Clock::duration::max();
    Clock::duration changes = Clock::duration::max();
  };

  // A server closed a connection that had been idle for `idle` before the request could use it,
  // sooner than it announced or than a close could be seen (a time-out below the round trip).
  // From now on changes to its origin take fresh connections, since a change written into a
  // closing one is lost without an answer, and reads, which may go out again, take connections
  // idle for less than half that. Called with mutex_ free.
  void learnIdleLimit(const std::string& key, Clock::duration idle) {
    std::lock_guard<std::mutex> lock(mutex_);
    IdleLimits& limits = idle_limits_[key];
    limits.changes = Clock::duration::zero();
    limits.reads = std::min(limits.reads, idle / 2);
  }

  // The idle time below which connections to `key` may carry a change or a read. Called with
  // mutex_ held.
  Clock::duration idleLimitOf(const std::string& key, bool change) const {
    const auto it = idle_limits_.find(key);
    if (it == idle_limits_.end()) return Clock::duration::max();
    return change ? it->second.changes : it->second.reads;
  }

  void forget(Connection& conn) {
    std::lock_guard<std::mutex> lock(mutex_);
    busy_.erase(&conn);
  }

  // Keeps the connection for the next request when the answer leaves it usable.
  void finish(std::unique_ptr<Connection> conn, bool keep) {
    forget(*conn);
    if (!keep || interrupted_) return;
    conn->idle_since = Clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.size() >= kMaxIdle) idle_.erase(idle_.begin());
    idle_.push_back(std::move(conn));
  }

  // Runs the connection's handlers until `done` is set, ending the step when the transport is
  // interrupted, `deadline` passes, or (with `stall`) nothing moved for the stall limit. An
  // ended step closes the socket and lets its handler run with the cancellation.
  Ending run(Connection& conn, const bool& done, Clock::time_point deadline, bool stall) {
    // The handler of the pending operation must set `done` on success and failure alike, as
    // nothing else ends the loop early. kDone therefore means only that the handler ran; callers
    // still have to look at its error code.
    Ending ending = Ending::kDone;
    while (!done) {
      const Clock::time_point now = Clock::now();
      if (interrupted_) {
        ending = Ending::kInterrupted;
      } else if (now >= deadline) {
        ending = Ending::kTimedOut;
      } else if (stall && now - conn.last_moved > options_.stall_timeout) {
        ending = Ending::kStalled;
      }
      if (ending != Ending::kDone) break;
      // A context that was stopped or ran out of work returns at once from every run call until it
      // is restarted.
      if (conn.context.stopped()) conn.context.restart();
      // The slice bounds how late a limit or an interrupt is noticed, even if the restart above
      // has just undone a stop. The remaining time is positive here, because a passed deadline has
      // left the loop.
      conn.context.run_one_for(std::min<Clock::duration>(kStepSlice, deadline - now));
    }
    if (ending != Ending::kDone) {
      error_code ignored;
      conn.socket.close(ignored);
      // The restart lets the aborted operation's handler run even after a stop. The handler writes
      // to local variables of the caller by reference, so it is run here, before those go out of
      // scope.
      conn.context.restart();
      while (!done && conn.context.run_one() > 0) {
      }
    }
    return ending;
  }

  // Starts one asynchronous operation with `start(handler)` and runs it to its end.
  template <class Start>
  Step step(Connection& conn, Clock::time_point deadline, bool stall, Start&& start) {
    Step result;
    bool done = false;
    start([&](const error_code& e, auto... moved) {
      result.error = e;
      ((result.bytes += moved), ...);
      if (result.bytes > 0) conn.last_moved = Clock::now();
      done = true;
    });
    result.ending = run(conn, done, deadline, stall);
    return result;
  }

  std::string endingText(Ending ending) const {
    switch (ending) {
      case Ending::kInterrupted:
        return "request interrupted: the client was stopped";
      case Ending::kStalled:
        return fmt::format("request stalled: nothing moved for {} ms",
                           options_.stall_timeout.count());
      // In practice this is kTimedOut, since callers ask for a text only when a step did not end
      // with kDone.
      default:
        return fmt::format("Operation timed out after {} ms", options_.request_timeout.count());
    }
  }

  base::Error notSent(std::string text) const {
    return ClassifiedError(std::move(text), Delivery::kNotSent);
  }
  base::Error notSent(Ending ending) const {
    if (ending == Ending::kInterrupted) {
      return ClassifiedError("request not sent: the client was stopped", Delivery::kNotSent,
                             FailureHint::kOutOfTime);
    }
    return ClassifiedError(endingText(ending), Delivery::kNotSent, hintOf(ending));
  }
  // A stall may pass; the time limit and Stop do not.
  static FailureHint hintOf(Ending ending) {
    return ending == Ending::kStalled ? FailureHint::kNone : FailureHint::kOutOfTime;
  }

  // A connection to the origin of `t`, through the proxy when there is one, with TLS set up
  // for https. Nothing of the request is sent yet, so every failure here is kNotSent.
  base::Result<std::unique_ptr<Connection>> open(const Target& t, const std::optional<Proxy>& proxy,
                                                 Clock::time_point deadline) {
    auto conn = std::make_unique<Connection>();
    conn->key = keyOf(t, proxy);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_.insert(conn.get());
    }
    // Short of Stop, every failure here is one of reaching the service.
    auto fail = [&](base::Error error) {
      forget(*conn);
      return interrupted_ ? error : Unreachable(error);
    };
    const Clock::time_point connect_deadline =
        std::min(deadline, Clock::now() + options_.connect_timeout);
    const std::string& host = proxy ? proxy->host : t.host;
    const std::string& port = proxy ? proxy->port : t.port;
    auto addresses = ResolveHost(host, connect_deadline, interrupted_);
    if (!addresses.ok()) {
      if (interrupted_) return fail(notSent(Ending::kInterrupted));
      return fail(notSent(fmt::format("dial tcp: {}", addresses.error().message())));
    }
    std::string last_error;
    for (const std::string& text : *addresses) {
      error_code ec;
      const asio::ip::address address = asio::ip::make_address(text, ec);
      const auto port_number = static_cast<unsigned short>(std::strtoul(port.c_str(), nullptr, 10));
      if (ec) continue;
      const Tcp::endpoint endpoint(address, port_number);
      const Step connected = step(*conn, connect_deadline, false, [&](auto handler) {
        conn->socket.async_connect(endpoint, handler);
      });
      if (connected.ending == Ending::kInterrupted) return fail(notSent(connected.ending));
      if (connected.ok()) {
        last_error.clear();
        break;
      }
      last_error = fmt::format(
          "dial tcp {}: {}", hostPort(text, port),
          connected.ending == Ending::kDone ? connected.error.message() : "i/o timeout");
      error_code ignored;
      conn->socket.close(ignored);
      if (Clock::now() >= connect_deadline) break;
    }
    if (!conn->socket.is_open() || !last_error.empty()) {
      return fail(notSent(last_error.empty() ? "dial tcp: no address" : last_error));
    }
    if (proxy && t.scheme == "https") {
      if (auto tunnel = connectTunnel(*conn, t, *proxy, deadline); !tunnel.ok()) {
        return fail(tunnel.error());
      }
    }
    if (t.scheme == "https") {
      if (auto secured = handshake(*conn, t, deadline); !secured.ok()) return fail(secured.error());
    }
    return conn;
  }

  // Asks the proxy for a tunnel to the origin with CONNECT.
  base::Status connectTunnel(Connection& conn, const Target& t, const Proxy& proxy,
                             Clock::time_point deadline) {
    http::request<http::empty_body> ask(http::verb::connect, hostPort(t.host, t.port), 11);
    ask.set(http::field::host, hostPort(t.host, t.port));
    if (!proxy.authorization.empty())
      ask.set(http::field::proxy_authorization, proxy.authorization);
    conn.last_moved = Clock::now();
    Step asked = step(conn, deadline, true,
                      [&](auto handler) { http::async_write(conn.socket, ask, handler); });
    http::response_parser<http::empty_body> answer;
    answer.skip(true);
    if (asked.ok()) {
      asked = step(conn, deadline, true, [&](auto handler) {
        http::async_read_header(conn.socket, conn.buffer, answer, handler);
      });
    }
    if (asked.ending != Ending::kDone) return notSent(asked.ending);
    if (asked.error) return notSent(fmt::format("proxyconnect tcp: {}", asked.error.message()));
    if (answer.get().result_int() != 200) {
      return notSent(fmt::format("proxyconnect tcp: the proxy answered {} {}",
                                 answer.get().result_int(), std::string(answer.get().reason())));
    }
    return base::Status();
  }

  base::Result<SSL_CTX*> tlsContext() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!tls_) {
      tls_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
      tls_->set_verify_mode(asio::ssl::verify_peer);
      SSL_CTX_set_min_proto_version(tls_->native_handle(), TLS1_2_VERSION);
      sessions_.Attach(tls_->native_handle());
      tls_status_ = LoadTrust(tls_->native_handle());
    }
    if (!tls_status_.ok()) return tls_status_.error();
    return tls_->native_handle();
  }

  base::Status handshake(Connection& conn, const Target& t, Clock::time_point deadline) {
    auto context = tlsContext();
    if (!context.ok()) return notSent(context.error().message());
    conn.tls = std::make_unique<asio::ssl::stream<Tcp::socket&>>(conn.socket, *tls_);
    SSL* ssl = conn.tls->native_handle();
    sessions_.Prepare(ssl, conn.key);
    X509_VERIFY_PARAM* check = SSL_get0_param(ssl);
    error_code ec;
    asio::ip::make_address(t.host, ec);
    if (!ec) {
      X509_VERIFY_PARAM_set1_ip_asc(check, t.host.c_str());
    } else {
      SSL_set_tlsext_host_name(ssl, t.host.c_str());
      X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      X509_VERIFY_PARAM_set1_host(check, t.host.c_str(), t.host.size());
    }
    conn.last_moved = Clock::now();
    const Step shaken = step(conn, deadline, true, [&](auto handler) {
      conn.tls->async_handshake(asio::ssl::stream_base::client, handler);
    });
    if (shaken.ending != Ending::kDone) return notSent(shaken.ending);
    if (!shaken.error) return base::Status();
    const long verified = SSL_get_verify_result(ssl);
    if (verified != X509_V_OK) {
      return notSent(fmt::format("tls: failed to verify certificate of {}: {}", t.host,
                                 X509_verify_cert_error_string(verified)));
    }
    return notSent(
        fmt::format("tls: handshake with {} failed: {}", t.host, shaken.error.message()));
  }

  // Writes the request and reads the answer on an open connection.
  base::Result<ResponsePtr> exchange(Connection& conn, const HTTPRequest& request, const Target& t,
                                     bool plain_proxy, Clock::time_point deadline,
                                     Progress* progress) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_.insert(&conn);
    }
    conn.written = 0;
    conn.last_moved = Clock::now();
    http::request<http::string_body> out;
    out.method_string(request.method);
    // Through a plain proxy the request line names the whole URL.
    out.target(plain_proxy && t.scheme == "http" ? t.scheme + "://" + t.authority + t.path
                                                 : t.path);
    out.version(11);
    bool has_host = false;
    for (const auto& [name, value] : request.headers) {
      out.insert(name, value);
      has_host = has_host || beast::iequals(name, "Host");
    }
    if (!has_host) out.set(http::field::host, t.authority);
    if (plain_proxy && t.scheme == "http") {
      auto proxy = proxies_.For(t.scheme, t.host, t.port);
      if (proxy.ok() && *proxy && !(*proxy)->authorization.empty()) {
        out.set(http::field::proxy_authorization, (*proxy)->authorization);
      }
    }
    out.body() = request.body;
    if (!request.body.empty() || (request.method != "GET" && request.method != "HEAD")) {
      out.content_length(request.body.size());
    }

    error_code result;
    Ending ending = write(conn, out, deadline, &result);
    http::response_parser<BudgetedBody> in;
    in.header_limit(kMaxHeaderBytes);
    in.body_limit(options_.max_answer_bytes);
    in.get().body().reservation = options_.answer_budget->Open();
    if (request.method == "HEAD") in.skip(true);
    size_t read = 0;
    if (ending == Ending::kDone && !result) ending = readAnswer(conn, in, deadline, &result, &read);
    progress->sent = conn.written > 0;
    progress->answer_began = read > 0;
    if (ending != Ending::kDone || result) {
      std::string text;
      if (ending != Ending::kDone) {
        if (!progress->sent) return notSent(ending);
        text = endingText(ending);
      } else if (in.get().body().refusal) {
        text = in.get().body().refusal->message();
      } else if (result == http::error::body_limit) {
        text = fmt::format("the answer is larger than the limit of {} bytes",
                           options_.max_answer_bytes);
      } else if (result == http::error::end_of_stream || result == http::error::partial_message ||
                 result == asio::error::eof || result == asio::ssl::error::stream_truncated) {
        text = read > 0 ? "unexpected EOF" : "EOF";
      } else {
        text = result.message();
      }
      return ClassifiedError(std::move(text),
                             progress->sent ? Delivery::kUnknown : Delivery::kNotSent,
                             ending != Ending::kDone ? hintOf(ending) : FailureHint::kNone);
    }
    auto response = std::make_shared<Response>();
    const auto& message = in.get();
    response->status_code = static_cast<int>(message.result_int());
    std::string reason(message.reason());
    if (reason.empty()) reason = std::string(http::obsolete_reason(message.result()));
    response->status = reason.empty() || reason == "<unknown-status>"
                           ? std::to_string(response->status_code)
                           : std::to_string(response->status_code) + " " + reason;
    for (const auto& field : message) {
      response->headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    progress->keep_alive = message.keep_alive();
    if (auto announced = message.find(http::field::keep_alive); announced != message.end()) {
      const auto value = announced->value();
      conn.server_keep_alive = KeepAliveTimeout(std::string_view(value.data(), value.size()));
    }
    response->body = std::move(in.get().body().text);
    response->memory =
        std::make_shared<const AnswerReservation>(std::move(in.get().body().reservation));
    response->request_method = request.method;
    response->request_url = request.url;
    return ResponsePtr(std::move(response));
  }

  Ending write(Connection& conn, http::request<http::string_body>& out, Clock::time_point deadline,
               error_code* result) {
    http::request_serializer<http::string_body> serializer(out);
    while (!serializer.is_done()) {
      const Step wrote = step(conn, deadline, true, [&](auto handler) {
        if (conn.tls) {
          http::async_write_some(*conn.tls, serializer, handler);
        } else {
          http::async_write_some(conn.socket, serializer, handler);
        }
      });
      conn.written += wrote.bytes;
      *result = wrote.error;
      if (!wrote.ok()) return wrote.ending;
    }
    return Ending::kDone;
  }

  Ending readAnswer(Connection& conn, http::response_parser<BudgetedBody>& in,
                    Clock::time_point deadline, error_code* result, size_t* read) {
    while (!in.is_done()) {
      const Step got = step(conn, deadline, true, [&](auto handler) {
        if (conn.tls) {
          http::async_read_some(*conn.tls, conn.buffer, in, handler);
        } else {
          http::async_read_some(conn.socket, conn.buffer, in, handler);
        }
      });
      *read += got.bytes;
      *result = got.error;
      if (!got.ok()) return got.ending;
    }
    return Ending::kDone;
  }

  TransportOptions options_;
  const ProxySettings proxies_;
  std::atomic<bool> interrupted_{false};
  std::mutex mutex_;
  // Before the connections, whose TLS streams refer to it until they are closed.
  TLSSessions sessions_;
  std::vector<std::unique_ptr<Connection>> idle_;
  // What learnIdleLimit learned, per origin and proxy.
  std::map<std::string, IdleLimits> idle_limits_;
  // Not owned: the RoundTrip at work holds each of these connections.
  std::set<Connection*> busy_;
  std::unique_ptr<asio::ssl::context> tls_;
  base::Status tls_status_;
};

}  // namespace

std::shared_ptr<Transport> NewHTTPTransport(TransportOptions options) {
  return std::make_shared<HTTPTransport>(options);
}

}  // namespace ksvrsdk
