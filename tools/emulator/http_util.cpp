/*
 * Gives handlers their common JSON answers, path splitting and number reading. The error senders
 * build on one another and end in SendJson; they fill in the Response and leave the sending to the
 * server. ParseJson and OffsetParam report bad input as nullopt, so the caller chooses the answer.
 */
#include "http_util.h"

#include <charconv>
#include <limits>

namespace emulator {

std::string DumpJson(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Json> ParseJson(const std::string& text) {
  // The false turns exceptions off, so broken text yields a discarded value instead. The text
  // "null" is valid JSON and returns a Json holding null, which is not nullopt.
  Json parsed = Json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

void SendJson(Response& res, int status, const Json& body) {
  res.status = status;
  res.SetContent(DumpJson(body), "application/json");
}

void SendNoContent(Response& res) {
  res.status = 204;
  res.body.clear();
}

void SendError(Response& res, int status, int code, const std::string& message) {
  SendJson(res, status, Json{{"errorCode", code}, {"errorMessage", message}});
}

void SendErrorList(Response& res, int status, int code, const std::string& message) {
  SendJson(res, status, Json::array({Json{{"errorCode", code}, {"errorMessage", message}}}));
}

void SendNotFound(Response& res, const std::string& what) {
  SendErrorList(res, 404, kNotFound, what + " not found.");
}

std::string CollapseSlashes(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  return out;
}

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    // "//v1//a/" gives "v1" and "a": neighbouring, leading and trailing slashes leave empty
    // stretches, which are skipped.
    if (end > start) segments.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

std::optional<std::int64_t> OffsetParam(const Request& req) {
  if (!req.HasParam("offset")) return 0;
  const std::string text = req.Param("offset");
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text, so "", "10x" and "-1" are refused, as is a value too
  // large for 64 bits.
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::optional<std::int64_t> IntMember(const Json& object, const char* key, std::int64_t fallback) {
  auto it = object.find(key);
  // The fallback stands in for a missing key only; null, a string or 1.5 under the key gives
  // nullopt.
  if (it == object.end()) return fallback;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_unsigned() &&
      it->get<std::uint64_t>() <=
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(it->get<std::uint64_t>());
  }
  return std::nullopt;
}

}  // namespace emulator
