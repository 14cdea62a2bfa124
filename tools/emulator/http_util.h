// Small helpers shared by the request handlers: JSON answers, error bodies, path handling.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "http_message.h"

namespace emulator {

using Json = nlohmann::ordered_json;

// Error codes of the service's error bodies.
inline constexpr int kInvalidInput = 2000;
inline constexpr int kAlreadyExists = 2111;
inline constexpr int kInvalidToken = 60001;
inline constexpr int kNotFound = 70002;
inline constexpr int kTooManyRequests = 429;
inline constexpr int kUnknownEndpoint = 1;

// Serializes without throwing: invalid UTF-8 from outside input is replaced.
std::string DumpJson(const Json& value);

// Parses a request body; nullopt when it is not one JSON document.
std::optional<Json> ParseJson(const std::string& text);

void SendJson(Response& res, int status, const Json& body);
void SendNoContent(Response& res);
// A single error object {"errorCode","errorMessage"}.
void SendError(Response& res, int status, int code, const std::string& message);
// An array holding one error object, as the service answers "not found" and "exists".
void SendErrorList(Response& res, int status, int code, const std::string& message);
// 404 with that error: "<what> not found.".
void SendNotFound(Response& res, const std::string& what);

// "//v1//a/" -> "/v1/a/": repeated slashes collapsed into one.
std::string CollapseSlashes(std::string_view path);
// The non-empty segments of a path.
std::vector<std::string> SplitPath(std::string_view path);

// The request's offset query parameter: 0 when absent, nullopt when not a non-negative integer.
std::optional<std::int64_t> OffsetParam(const Request& req);

// Reads an integer member; nullopt when present but not an integer or out of range.
std::optional<std::int64_t> IntMember(const Json& object, const char* key, std::int64_t fallback);

}  // namespace emulator
