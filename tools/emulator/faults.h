// Injected faults: answers that replace the normal ones for a number of matching requests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http_util.h"

namespace emulator {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Fault {
  std::string method = "*";  // "*" matches every method
  std::string path;          // prefix of the request path (after collapsing slashes)
  std::string suffix;        // and its end ("" matches every path)
  std::int64_t count = 1;
  int status = 0;  // 0: after the delay, the normal answer
  std::string body;
  // A long answer without holding it: `body`, then `repeat` `repeat_times` times joined by ",",
  // then `tail`, made while it is sent.
  std::string repeat;
  std::int64_t repeat_times = 0;
  std::string tail;
  Headers headers;  // sent with `status`
  std::int64_t delay_ms = 0;
  bool drop = false;  // close the connection without an answer
  // Carry the request out as usual, then close the connection without sending the answer.
  bool drop_after = false;
  // Carry the request out as usual, then send the fault's status and body instead of its answer.
  bool carry_out = false;
  // `body` echoes the request: see EchoedBody.
  bool echo = false;
};

// Reads a fault from its admin JSON; nullopt and `error` when a member is wrong.
std::optional<Fault> ParseFault(const Json& object, std::string& error);

// The fault's `body` with "{{token}}" replaced by `credential` (the request's Authorization
// header after its scheme) and "{{body}}" by the request's body, as a service that echoes what
// it was sent.
std::string EchoedBody(const Fault& fault, std::string_view credential,
                       std::string_view request_body);

// The length of the answer body of a fault, and up to `max` of its bytes from `offset` on.
std::size_t FaultBodySize(const Fault& fault);
std::string FaultBodyPart(const Fault& fault, std::size_t offset, std::size_t max);

class Faults {
 public:
  void Add(Fault fault) { faults_.push_back(std::move(fault)); }
  // The first fault matching the request, with one use taken off it.
  std::optional<Fault> Take(const std::string& method, const std::string& path);
  void Clear() { faults_.clear(); }

 private:
  std::vector<Fault> faults_;
};

}  // namespace emulator
