/*
 * Takes each request from the server to its handler and decides what may happen to it on the way.
 * Admin paths are split off first and skip faults, rate limit, statistics and log. For the others,
 * handle takes a matching fault, waits out its delay, then answers with the fault or goes through
 * the rate limit to serveApi, which checks the bearer token and dispatches by path. Serving,
 * KeepStore and logging run under state.mu, so handlers can work on the shared state without
 * locking it themselves.
 */
#include "router.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "api.h"
#include "store_file.h"

namespace emulator {
namespace {

bool isLoopback(const std::string& address) {
  // rfind with position 0 is a prefix test. The "::ffff:127." form is how an IPv4 loopback client
  // appears on an IPv6 socket.
  return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

bool isTokenPath(const Segments& segments) {
  return segments == Segments{"v1", "authorization", "token"};
}

bool isChange(const Request& req) {
  return req.method == "POST" || req.method == "PUT" || req.method == "DELETE";
}

// Below v1/zones/{zone}/rrsets: record sets, the probes of an "A" record set and the
// collections of a pool record set.
void serveZones(State& state, const Request& req, const Segments& segments, Response& res) {
  // The two longer path forms are tried first; what is left goes to HandleRRSets, which answers
  // paths of more than six segments as unknown.
  if (IsPoolItemsPath(segments)) return HandlePoolItems(state, req, segments, res);
  if (segments.size() >= 7 && segments[6] == "probes")
    return HandleProbes(state, req, segments, res);
  HandleRRSets(state, req, segments, res);
}

// In asynchronous mode a change is carried out at once and its answer kept as a task's result;
// a task that is to end in "ERROR" carries nothing out.
void serveChangeAsTask(State& state, const Request& req, const Segments& segments, Response& res) {
  // The real answer is collected here and not in `res`, as the client gets 202 even when the
  // change was refused; the refusal is kept as the task's result.
  Response outcome;
  if (state.async.final == "ERROR") {
    SendError(outcome, 400, kInvalidInput, "the task failed; nothing was changed");
  } else {
    serveZones(state, req, segments, outcome);
  }
  const std::string id =
      state.tasks.Create(state.async, outcome.status, outcome.body, outcome.Header("Content-Type"));
  state.tasks.Find(id)->result_location = outcome.Header("Location");
  SendJson(res, 202, Json{{"taskId", id}});
  res.SetHeader("X-Task-Id", id);
}

void serveApi(State& state, const Request& req, const Segments& segments, Response& res) {
  if (segments.empty() || segments[0] != "v1") return SendUnknownEndpoint(req, res);
  // Must come before the bearer check, since a client asking for its first token has none to show.
  if (isTokenPath(segments)) {
    if (req.method != "POST") return SendUnknownEndpoint(req, res);
    return HandleToken(state, req, res);
  }
  // Checked before the path is dispatched, so without a valid token even an unknown path below v1
  // gets 401.
  if (!HasValidBearer(state, req)) {
    res.SetHeader("WWW-Authenticate", "Bearer");
    return SendError(res, 401, kInvalidToken, "invalid_token: missing, unknown or expired token");
  }
  if (segments.size() >= 2 && segments[1] == "tasks") {
    return HandleTasks(state, req, segments, res);
  }
  if (segments.size() >= 4 && segments[1] == "zones" && segments[3] == "rrsets") {
    // Reads are answered directly in asynchronous mode too; just POST, PUT and DELETE become
    // tasks.
    if (state.async.enabled && isChange(req)) return serveChangeAsTask(state, req, segments, res);
    return serveZones(state, req, segments, res);
  }
  if (segments.size() >= 2 && segments[1] == "accounts") {
    return HandleAccounts(state, req, segments, res);
  }
  SendUnknownEndpoint(req, res);
}

std::string echoedBody(const Fault& fault, const Request& req) {
  const std::string authorization = req.Header("Authorization");
  // Splits off the credentials after the scheme: "Bearer abc" gives "abc", and a header without a
  // space gives an empty string.
  const size_t space = authorization.find(' ');
  return EchoedBody(fault, space == std::string::npos ? "" : authorization.substr(space + 1),
                    req.body);
}

void serveWithFault(State& state, const Request& req, const Segments& segments,
                    const std::optional<Fault>& fault, Response& res) {
  // A fault with status 0 does not replace the answer; it may still have delayed the request or
  // drop the connection in handle.
  if (fault && fault->status != 0) {
    if (fault->carry_out) {
      // The request takes effect, but its answer is thrown away and the client sees the fault's
      // status. This branch returns before Admit, so it uses up no rate-limit token.
      Response carried_out;
      serveApi(state, req, segments, carried_out);
    }
    res.status = fault->status;
    if (fault->repeat_times > 0) {
      // The body is produced in pieces on demand, so it need not be built in memory here. The
      // lambda holds its own copy of the fault and does not depend on this call's argument.
      res.SetMadeContent(FaultBodySize(*fault), "application/json",
                         [fault = *fault](std::size_t offset, std::size_t length) {
                           return FaultBodyPart(fault, offset, length);
                         });
    } else {
      const std::string body = fault->echo ? echoedBody(*fault, req) : fault->body;
      const bool json = ParseJson(body).has_value();
      res.SetContent(body, json ? "application/json" : "text/plain");
    }
    for (const auto& [name, value] : fault->headers) res.SetHeader(name, value);
    return;
  }
  // Comes before the token endpoint and the sign-in check, so sign-ins and requests that end in
  // 401 count against the limit as well.
  if (!state.rate_limit.Admit()) {
    SendError(res, 429, kTooManyRequests, "Too many requests");
    if (!state.rate_limit.retry_after().empty()) {
      res.SetHeader("Retry-After", state.rate_limit.retry_after());
    }
    return;
  }
  serveApi(state, req, segments, res);
}

void logLine(const Request& req, int status) {
  std::fprintf(stderr, "[emulator] %s %s %d\n", req.method.c_str(), RawPath(req).c_str(), status);
}

void handle(State& state, const Request& req, Response& res) {
  const Segments segments = SplitPath(CollapseSlashes(req.path));
  if (!segments.empty() && segments[0] == "__admin") {
    if (!isLoopback(req.remote_addr)) {
      SendError(res, 403, kInvalidInput, "the admin API answers loopback clients only");
    } else {
      std::lock_guard lock(state.mu);
      HandleAdmin(state, req, segments, res);
      if (isChange(req)) KeepStore(state);
    }
    return logLine(req, res.status);
  }
  std::optional<Fault> fault;
  {
    // Held just long enough to take the fault. Keeping it during the delay below would stall the
    // other requests.
    std::lock_guard lock(state.mu);
    fault = state.faults.Take(req.method, CollapseSlashes(req.path));
  }
  if (fault && fault->delay_ms > 0) {
    std::unique_lock lock(state.mu);
    // wait_for releases the mutex while waiting, and the predicate ends the delay early when the
    // emulator is stopping.
    state.stopping_changed.wait_for(lock, std::chrono::milliseconds(fault->delay_ms),
                                    [&] { return state.stopping; });
  }
  std::lock_guard lock(state.mu);
  ++state.stats.requests;
  // Dropped before serving, so nothing is changed; the log entry has status 0. With drop_after the
  // request is served first and just the answer is lost.
  if (fault && fault->drop) {
    res.drop_connection = true;
    state.log.Add(req, isTokenPath(segments), 0);
    return logLine(req, 0);
  }
  serveWithFault(state, req, segments, fault, res);
  if (isChange(req)) KeepStore(state);
  if (fault && fault->drop_after) {
    res.drop_connection = true;
    state.log.Add(req, isTokenPath(segments), 0);
    return logLine(req, 0);
  }
  state.log.Add(req, isTokenPath(segments), res.status);
  logLine(req, res.status);
}

}  // namespace

HttpServer::Handler RequestHandler(State& state) {
  // The state is captured by reference and must outlive the handler. An exception unwinds the
  // locks in handle before the 500 is written, and such a request gets no log entry if it was
  // thrown while serving.
  return [&state](const Request& req, Response& res) {
    try {
      handle(state, req, res);
    } catch (const std::exception& e) {
      SendError(res, 500, kInvalidInput, std::string("internal error: ") + e.what());
    }
  };
}

}  // namespace emulator
