#include "api.h"

namespace emulator {

Json QueryInfoJson(const std::string& query, const std::string& sort, std::int64_t limit) {
  return Json{{"q", query}, {"sort", sort}, {"reverse", false}, {"limit", limit}};
}

Json ResultInfoJson(std::int64_t total, std::int64_t offset, std::int64_t returned) {
  return Json{{"totalCount", total}, {"offset", offset}, {"returnedCount", returned}};
}

void SendUnknownEndpoint(const httplib::Request& req, httplib::Response& res) {
  SendError(res, 404, kUnknownEndpoint, "no such endpoint: " + req.method + " " + req.path);
}

}  // namespace emulator
