// Handlers of the service API below /v1/ and of the admin API below /__admin/. Each is called
// with the state's mutex held and the request path split into segments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "http_message.h"
#include "state.h"

namespace emulator {

using Segments = std::vector<std::string>;

// POST v1/authorization/token.
void HandleToken(State& state, const Request& req, Response& res);
// Whether the request carries a valid bearer token.
bool HasValidBearer(State& state, const Request& req);

// v1/zones/{zone}/rrsets[/{type}[/{name}]].
void HandleRRSets(State& state, const Request& req, const Segments& segments, Response& res);
// v1/zones/{zone}/rrsets/{type}/{name}/probes[/{id}].
void HandleProbes(State& state, const Request& req, const Segments& segments, Response& res);
// v1/zones/{zone}/rrsets/{type}/{name}/{alerts|events|notifications}[/{item}].
bool IsPoolItemsPath(const Segments& segments);
void HandlePoolItems(State& state, const Request& req, const Segments& segments, Response& res);
// v1/accounts[/{account}[/dirgroups/{geo|ip}[/{name}]]].
void HandleAccounts(State& state, const Request& req, const Segments& segments, Response& res);
// v1/tasks[/{id}[/result]].
void HandleTasks(State& state, const Request& req, const Segments& segments, Response& res);
// __admin/...
void HandleAdmin(State& state, const Request& req, const Segments& segments, Response& res);

// The two page records of a listing answer.
Json QueryInfoJson(const std::string& query, const std::string& sort, std::int64_t limit);
Json ResultInfoJson(std::int64_t total, std::int64_t offset, std::int64_t returned);

// The items [first, last) of a listing of `total` items that the page at `offset` holds.
struct PageSlice {
  std::int64_t first;
  std::int64_t last;
};
PageSlice SliceOf(std::int64_t total, std::int64_t offset, std::int64_t page_size);

// The listing's offset, or a 400 answer and nullopt when it is not a non-negative integer.
std::optional<std::int64_t> OffsetOrBadRequest(const Request& req, Response& res);

void SendUnknownEndpoint(const Request& req, Response& res);

}  // namespace emulator
