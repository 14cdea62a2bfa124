/*
 * Builds the query and paging parts of listing answers and the errors that go with them.
 */
#include <algorithm>

#include "api.h"

namespace emulator {

Json QueryInfoJson(const std::string& query, const std::string& sort, std::int64_t limit) {
  return Json{{"q", query}, {"sort", sort}, {"reverse", false}, {"limit", limit}};
}

Json ResultInfoJson(std::int64_t total, std::int64_t offset, std::int64_t returned) {
  return Json{{"totalCount", total}, {"offset", offset}, {"returnedCount", returned}};
}

// With total 250 and page_size 100, offset 200 gives 200 to 250, the end excluded, and offset 300
// gives the empty 250 to 250.
PageSlice SliceOf(std::int64_t total, std::int64_t offset, std::int64_t page_size) {
  const std::int64_t first = std::min(offset, total);
  return {first, first + std::min(total - first, page_size)};
}

std::optional<std::int64_t> OffsetOrBadRequest(const Request& req, Response& res) {
  auto offset = OffsetParam(req);
  // On nullopt the 400 is already filled in, so the caller only has to return.
  if (!offset) SendError(res, 400, kInvalidInput, "offset must be a non-negative integer");
  return offset;
}

void SendUnknownEndpoint(const Request& req, Response& res) {
  SendError(res, 404, kUnknownEndpoint, "no such endpoint: " + req.method + " " + req.path);
}

}  // namespace emulator
